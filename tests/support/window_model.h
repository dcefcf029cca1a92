// The tests' stand-in for the windows: it keeps every control's state per window slot, runs
// the main window's timers and message queue on the console's loop (ui::LoopUi), and records
// message boxes and dialogs. Tests drive it with Pump().
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/message_loop.h"
#include "ui/ui.h"

namespace pio::ui {

class UiModel : public LoopUi {
 public:
  // The thread that constructs the model is its main thread.
  UiModel() = default;

  // Handler of the main window's messages (AM_*, WM_CLOSE), timers and nothing else. Called on
  // the main thread only, from Pump() or from SendMain() on the main thread.
  using MessageHandler = MessageLoop::MessageHandler;
  using TimerHandler = MessageLoop::TimerHandler;
  void SetHandlers(MessageHandler on_message, TimerHandler on_timer) {
    Loop().SetHandlers(std::move(on_message), std::move(on_timer));
  }

  // Builds a window's controls from its table (captions, check state off, disabled per style).
  void CreateWindowFrom(Slot slot, const WindowSpec& spec);
  void DestroyWindow(Slot slot);
  bool IsShown(Slot slot);
  bool IsEnabled(Slot slot, int id);
  int ProgressPos(Slot slot, int id);
  int ProgressHigh(Slot slot, int id);
  std::vector<std::string> ListItems(Slot slot, int id);

  // Timers in program time; the model converts them to real time with the clock's scale.
  bool TimerActive(int id) { return Loop().TimerActive(id); }
  std::uint32_t TimerPeriod(int id) { return Loop().TimerPeriod(id); }  // 0 when not set
  // Real milliseconds until the timer fires next; -1 when it is not set.
  std::int64_t TimerDueInMs(int id) { return Loop().TimerDueInMs(id); }

  struct Box {
    std::string text, caption;
    unsigned type;
  };
  std::vector<Box> Boxes();
  void SetBoxAnswer(int answer);       // what MessageBox returns; 0 (closed without a choice) at first
  std::vector<std::string> Dialogs();  // names passed to ShowDialog, oldest first
  bool MainDestroyed() { return Loop().Closed(); }

  // Handles at most one due timer or queued message, waiting up to `max_wait_ms` real time
  // for one. Returns false when nothing was handled.
  bool Pump(int max_wait_ms) { return Loop().Pump(max_wait_ms); }

  // Ui
  bool WindowExists(Slot slot) override;
  void ShowWindow(Slot slot, bool show) override;
  std::string GetText(Slot slot, int id) override;
  void SetText(Slot slot, int id, const std::string& text) override;
  void AppendText(Slot slot, int id, const std::string& text) override;
  int TextLength(Slot slot, int id) override;
  bool IsChecked(Slot slot, int id) override;
  void SetChecked(Slot slot, int id, bool checked) override;
  void EnableControl(Slot slot, int id, bool enabled) override;
  void SetProgressRange(Slot slot, int id, int low, int high) override;
  void SetProgressPos(Slot slot, int id, int pos) override;
  void ListClear(Slot slot, int id) override;
  void ListAdd(Slot slot, int id, const std::string& line) override;
  void ListDelete(Slot slot, int id, int index) override;
  int ListCount(Slot slot, int id) override;
  int ListSelection(Slot slot, int id) override;
  void ListSetSelection(Slot slot, int id, int index) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  void Beep() override {}
  void CreateDebugWindow() override;
  void DestroyMainWindow() override;
  int ShowDialog(const std::string& name) override;
  void OpenPage(const std::string& page) override;
  std::vector<std::string> OpenedPages();  // pages asked to open in the browser, oldest first

 protected:
  struct Control {
    ControlKind kind = ControlKind::Static;
    std::string text;
    bool checked = false;
    bool enabled = true;
    int low = 0, high = 100, pos = 0;
    std::vector<std::string> items;
    int selection = -1;
  };
  struct Window {
    bool exists = false;
    bool shown = false;
    std::map<int, Control> controls;
  };
  // nullptr when the window or control does not exist; call with mu_ held.
  Control* Find(Slot slot, int id);
  std::mutex mu_;

 private:
  Window windows_[kSlotCount];
  std::vector<std::string> opened_;
  std::vector<Box> boxes_;
  int box_answer_ = 0;
  std::vector<std::string> dialogs_;
};

}  // namespace pio::ui
