// The Win32 adapter of the UI port: real windows and controls behind pio::ui::Ui. Text
// crosses into the W functions through code page 932, so Japanese shows on any locale.
#pragma once
#include <windows.h>
// The port's method names collide with the ANSI/wide macros of <windows.h>.
#undef MessageBox

#include <atomic>
#include <string>

#include "ui/controls.h"
#include "ui/ui.h"

namespace pio::win {

// Private messages of the main window: timer changes asked for by other threads (a timer
// belongs to the thread that owns its window).
constexpr UINT kSetTimerMsg = WM_APP + 1;   // wParam id, lParam real period
constexpr UINT kKillTimerMsg = WM_APP + 2;  // wParam id
// A tray balloon asked for by another thread: lParam is a TrayBalloon the main window takes.
constexpr UINT kBalloonMsg = WM_APP + 3;

struct TrayBalloon {
  std::wstring title, text;
  std::string page;  // store path, "#anchor" allowed
};

HINSTANCE Instance();
bool OnMainThread();
std::wstring Wide(const std::string& sjis);
std::string Sjis(const std::wstring& wide);

HWND SlotWindow(ui::Slot slot);
void SetSlotWindow(ui::Slot slot, HWND hwnd);
HFONT SlotFont(ui::Slot slot);

// Process-wide resources made at entry and released when the main window is destroyed.
void CreateSharedResources();
void DeleteSharedResources();
HBRUSH FaceBrush();

// Creates a top-level window of a table (hidden; the caller shows it), owned by `owner`,
// at (x, y) or the system's default position, and gives it `proc` as its procedure.
HWND CreateTopWindow(const ui::WindowSpec& spec, HWND owner, int x, int y, WNDPROC proc);
// Creates the table's controls in order, each with the font of the slot.
void BuildControls(HWND parent, const ui::WindowSpec& spec, ui::Slot slot);

// Message boxes asked for on the main thread are owned by the window whose procedure is
// running: a dialog's own boxes disable the dialog, so it takes no second click (and cannot
// be closed) while its question is open. Outside any such procedure, the main window.
class BoxOwnerScope {
 public:
  explicit BoxOwnerScope(HWND owner);
  ~BoxOwnerScope();
  BoxOwnerScope(const BoxOwnerScope&) = delete;
  BoxOwnerScope& operator=(const BoxOwnerScope&) = delete;

 private:
  HWND saved_;
};

class WinUi : public ui::Ui {
 public:
  bool WindowExists(ui::Slot slot) override;
  void ShowWindow(ui::Slot slot, bool show) override;
  std::string GetText(ui::Slot slot, int id) override;
  std::string GetTextUtf8(ui::Slot slot, int id) override;
  void SetText(ui::Slot slot, int id, const std::string& text) override;
  void AppendText(ui::Slot slot, int id, const std::string& text) override;
  int TextLength(ui::Slot slot, int id) override;
  bool IsChecked(ui::Slot slot, int id) override;
  void SetChecked(ui::Slot slot, int id, bool checked) override;
  void EnableControl(ui::Slot slot, int id, bool enabled) override;
  void SetProgressRange(ui::Slot slot, int id, int low, int high) override;
  void SetProgressPos(ui::Slot slot, int id, int pos) override;
  void ListClear(ui::Slot slot, int id) override;
  void ListAdd(ui::Slot slot, int id, const std::string& line) override;
  void ListAddUtf8(ui::Slot slot, int id, const std::string& line) override;
  void ListDelete(ui::Slot slot, int id, int index) override;
  int ListCount(ui::Slot slot, int id) override;
  int ListSelection(ui::Slot slot, int id) override;
  void ListSetSelection(ui::Slot slot, int id, int index) override;
  void PostMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override;
  std::intptr_t SendMain(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override;
  void SetTimer(int id, std::uint32_t period_ms) override;
  void KillTimer(int id) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  void Beep() override;

  void CreateDebugWindow() override;
  bool SignalOtherInstance() override;
  void PostToWindow(std::uintptr_t window, unsigned msg, std::uintptr_t wparam, std::intptr_t lparam) override;
  void DestroyMainWindow() override;
  int ShowDialog(const std::string& name) override;
  void OpenSaveFolder() override;
  void ShowBalloon(const std::string& headline, const std::string& text, const std::string& page) override;
  void OpenPage(const std::string& page) override;
};

WinUi& TheWinUi();

// Process entry: classes, menu, main window, message loop. Returns the exit code.
int RunProgram();
// Ends a dialog's modal loop with `code` (re-enables the owner and destroys the dialog).
void CloseDialog(HWND dialog, int code);

}  // namespace pio::win
