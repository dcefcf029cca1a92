// The UI model installed as the UI of the test's thread (and of the workers it starts) for one
// test, with the main window (and, when asked, the debug window) built from their tables, plus
// bounded waits for worker output.
#pragma once
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/window_model.h"

namespace pio::test {

class TestUi : public ui::UiModel {
 public:
  explicit TestUi(bool with_debug_window = true);
  ~TestUi() override;

  // Polls `done` until it holds, for at most about ten seconds; returns its last value.
  static bool WaitUntil(const std::function<bool()>& done);
  // Waits until the text of a control contains `part` (Shift_JIS).
  bool WaitForText(ui::Slot slot, int id, const std::string& part);
  // Every text appended to a control, in order. Unlike the control's text, it survives a
  // pane reset and tells one append from the next.
  std::vector<std::string> Appends(ui::Slot slot, int id);

  // While closed, worker threads that append to a debug pane wait at the gate (the test's
  // own thread never does). Used to let messages pile up in a worker's queue.
  void CloseGate();
  void OpenGate();

  void AppendText(ui::Slot slot, int id, const std::string& text) override;

 private:
  std::optional<ui::UiScope> scope_;  // the test thread's UI once the windows are built
  std::thread::id test_thread_;
  std::mutex gate_mu_;
  std::condition_variable gate_cv_;
  bool gate_closed_ = false;
  std::mutex appends_mu_;
  std::map<std::pair<ui::Slot, int>, std::vector<std::string>> appends_;
};

// Occurrences of `part` in `text`.
int CountOf(const std::string& text, const std::string& part);

}  // namespace pio::test
