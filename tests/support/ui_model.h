// The UI model installed as the program's UI for one test, with the main window (and, when
// asked, the debug window) built from their tables, plus bounded waits for worker output.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "ui/model.h"

namespace pio::test {

class TestUi : public ui::UiModel {
 public:
  explicit TestUi(bool with_debug_window = true);
  ~TestUi() override;

  // Polls `done` until it holds, for at most about ten seconds; returns its last value.
  static bool WaitUntil(const std::function<bool()>& done);
  // Waits until the text of a control contains `part` (Shift_JIS).
  bool WaitForText(ui::Slot slot, int id, const std::string& part);

  // While closed, worker threads that append to a debug pane wait at the gate (the test's
  // own thread never does). Used to let messages pile up in a worker's queue.
  void CloseGate();
  void OpenGate();

  void AppendText(ui::Slot slot, int id, const std::string& text) override;

 private:
  ui::Ui* previous_;
  std::thread::id test_thread_;
  std::mutex gate_mu_;
  std::condition_variable gate_cv_;
  bool gate_closed_ = false;
};

// Occurrences of `part` in `text`.
int CountOf(const std::string& text, const std::string& part);

}  // namespace pio::test
