// The UI port: what the portable code may do to windows. The Win32 adapter implements it
// with real windows and controls; the console front end with the few parts it needs (the main
// window's loop, its check boxes, boxes printed); the tests with a model of the windows.
#pragma once
#include <cstdint>
#include <string>

#include "platform/thread_scope.h"

namespace pio::ui {

// The window slots, in their fixed order (the search window came last).
enum class Slot { Main = 0, Ita = 1, Sure = 2, Show = 3, Option = 4, Vup = 5, DatDown = 6, Pio = 7, Search = 8 };
inline constexpr int kSlotCount = 9;

// Message-box types and answers (the Win32 values).
constexpr unsigned MB_OK_ = 0x0, MB_OKCANCEL_ = 0x1, MB_RETRYCANCEL_ = 0x5, MB_YESNO_ = 0x4, MB_ICONWARNING_ = 0x30,
                   MB_ICONQUESTION_ = 0x20;
constexpr int ID_OK = 1, ID_CANCEL = 2, ID_RETRY = 4, ID_YES = 6, ID_NO = 7;

class Ui {
 public:
  virtual ~Ui() = default;

  virtual bool WindowExists(Slot slot) = 0;
  virtual void ShowWindow(Slot slot, bool show) = 0;

  // Controls, by window slot and control id. Text is Shift_JIS.
  virtual std::string GetText(Slot slot, int id) = 0;
  // The text as UTF-8, with the characters Shift_JIS cannot hold (the search reads these). The
  // default converts GetText's.
  virtual std::string GetTextUtf8(Slot slot, int id);
  virtual void SetText(Slot slot, int id, const std::string& text) = 0;
  // Moves the caret to the end, replaces the selection with `text`, scrolls to it.
  virtual void AppendText(Slot slot, int id, const std::string& text) = 0;
  virtual int TextLength(Slot slot, int id) = 0;
  virtual bool IsChecked(Slot slot, int id) = 0;
  virtual void SetChecked(Slot slot, int id, bool checked) = 0;
  virtual void EnableControl(Slot slot, int id, bool enabled) = 0;
  virtual void SetProgressRange(Slot slot, int id, int low, int high) = 0;
  virtual void SetProgressPos(Slot slot, int id, int pos) = 0;

  // List box.
  virtual void ListClear(Slot slot, int id) = 0;
  virtual void ListAdd(Slot slot, int id, const std::string& line) = 0;
  // A UTF-8 line; the default converts it for ListAdd.
  virtual void ListAddUtf8(Slot slot, int id, const std::string& line);
  virtual void ListDelete(Slot slot, int id, int index) = 0;
  virtual int ListCount(Slot slot, int id) = 0;
  virtual int ListSelection(Slot slot, int id) = 0;  // -1 when none
  virtual void ListSetSelection(Slot slot, int id, int index) = 0;

  // The main window: messages, timers (periods in program time), boxes.
  virtual void PostMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) = 0;
  virtual std::intptr_t SendMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) = 0;
  virtual void SetTimer(int id, std::uint32_t period_ms) = 0;
  virtual void KillTimer(int id) = 0;
  // Modal box; returns the button pressed (ID_*), or 0 when closed without a choice.
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
  virtual void Beep() = 0;

  // Shell operations that need a real window system; the defaults do nothing.
  // Start-up phase 1: create the hidden debug window "Show" (slot Show).
  virtual void CreateDebugWindow() {}
  // Start tick: walk the top-level windows below the foreground window; post AM_ANOTHER_INSTANCE
  // (wParam = this main window) to the first other window captioned kMainCaption. True when found.
  virtual bool SignalOtherInstance() { return false; }
  // Posts to a window handle received in a message (AM_ANOTHER_INSTANCE's wParam).
  virtual void PostToWindow(std::uintptr_t, unsigned, std::uintptr_t, std::intptr_t) {}
  // Destroys the main window; the front end's message loop then ends.
  virtual void DestroyMainWindow() {}
  // The dialog host: opens the named dialog ("Ita", "Sure", "Option", "Vup", "DatDown",
  // "Pio", "Search") modally and returns its exit code; an unknown name returns 0 at once.
  virtual int ShowDialog(const std::string&) { return 0; }
  // Opens the folder "Save" in the system's file browser.
  virtual void OpenSaveFolder() {}
  // A balloon from the tray icon, while the program sits there; clicking it opens `page` (a
  // store path, "#anchor" allowed) in the browser. Nothing without a tray icon.
  virtual void ShowBalloon(const std::string&, const std::string&, const std::string&) {}
  // Opens a saved page (a store path, "#anchor" allowed) in the default browser, at the anchor.
  virtual void OpenPage(const std::string&) {}
};

// A UI that shows nothing and remembers nothing: no window exists, a box is closed without a
// choice. Used on a thread the program's wiring gave no UI; a front end without windows builds
// on it.
class QuietUi : public Ui {
 public:
  bool WindowExists(Slot) override { return false; }
  void ShowWindow(Slot, bool) override {}
  std::string GetText(Slot, int) override { return std::string(); }
  void SetText(Slot, int, const std::string&) override {}
  void AppendText(Slot, int, const std::string&) override {}
  int TextLength(Slot, int) override { return 0; }
  bool IsChecked(Slot, int) override { return false; }
  void SetChecked(Slot, int, bool) override {}
  void EnableControl(Slot, int, bool) override {}
  void SetProgressRange(Slot, int, int, int) override {}
  void SetProgressPos(Slot, int, int) override {}
  void ListClear(Slot, int) override {}
  void ListAdd(Slot, int, const std::string&) override {}
  void ListDelete(Slot, int, int) override {}
  int ListCount(Slot, int) override { return 0; }
  int ListSelection(Slot, int) override { return -1; }
  void ListSetSelection(Slot, int, int) override {}
  void PostMain(unsigned, std::uintptr_t, std::intptr_t) override {}
  std::intptr_t SendMain(unsigned, std::uintptr_t, std::intptr_t) override { return 0; }
  void SetTimer(int, std::uint32_t) override {}
  void KillTimer(int) override {}
  int MessageBox(const std::string&, const std::string&, unsigned) override { return 0; }
  void Beep() override {}
};

// The calling thread's UI, as its wiring installed it; a quiet one when it has none.
Ui& TheUi();
using UiScope = platform::ThreadScoped<Ui>;

}  // namespace pio::ui
