/*
 * TestUi builds the main window model, and the debug window when asked, before installing itself
 * as the thread's UI. Its AppendText records each append per control. While the gate is closed, it
 * holds threads other than the test thread that write to the Show slot. The destructor opens the
 * gate before removing the scope, so no held worker stays blocked.
 */
#include "support/ui_model.h"

#include <thread>

#include "ui/windows.h"

namespace pio::test {

TestUi::TestUi(bool with_debug_window) : test_thread_(std::this_thread::get_id()) {
  CreateWindowFrom(ui::Slot::Main, ui::MainWindowSpec());
  if (with_debug_window) CreateDebugWindow();
  scope_.emplace(this);
}

TestUi::~TestUi() {
  OpenGate();
  scope_.reset();
}

bool TestUi::WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // 2000 polls 5 ms apart come to about ten seconds, and one last check decides the result.
  return done();
}

bool TestUi::WaitForText(ui::Slot slot, int id, const std::string& part) {
  return WaitUntil([&] { return GetText(slot, id).find(part) != std::string::npos; });
}

std::vector<std::string> TestUi::Appends(ui::Slot slot, int id) {
  std::lock_guard<std::mutex> lock(appends_mu_);
  auto it = appends_.find({slot, id});
  return it == appends_.end() ? std::vector<std::string>() : it->second;
}

void TestUi::CloseGate() {
  std::lock_guard<std::mutex> lock(gate_mu_);
  gate_closed_ = true;
}

void TestUi::OpenGate() {
  {
    std::lock_guard<std::mutex> lock(gate_mu_);
    gate_closed_ = false;
  }
  gate_cv_.notify_all();
}

void TestUi::AppendText(ui::Slot slot, int id, const std::string& text) {
  // The test thread is exempt, so a closed gate cannot stall the test itself.
  if (slot == ui::Slot::Show && std::this_thread::get_id() != test_thread_) {
    std::unique_lock<std::mutex> lock(gate_mu_);
    gate_cv_.wait(lock, [this] { return !gate_closed_; });
  }
  UiModel::AppendText(slot, id, text);
  std::lock_guard<std::mutex> lock(appends_mu_);
  appends_[{slot, id}].push_back(text);
}

int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  // The search resumes past each match, so matches never overlap: CountOf("aaa", "aa") is 1.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

}  // namespace pio::test
