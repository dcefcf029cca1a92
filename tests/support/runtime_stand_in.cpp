#include "support/runtime_stand_in.h"

#include <memory>
#include <mutex>

#include "app/thread_queue.h"
#include "ui/ui.h"

namespace pio::test {
namespace {

constexpr int kMainLog = 1004;

// Keeps the main log and nothing else.
class LogUi : public ui::Ui {
 public:
  bool WindowExists(ui::Slot) override { return false; }
  void ShowWindow(ui::Slot, bool) override {}
  std::string GetText(ui::Slot slot, int id) override {
    std::lock_guard<std::mutex> lock(mu_);
    return IsLog(slot, id) ? log_ : std::string();
  }
  void SetText(ui::Slot slot, int id, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (IsLog(slot, id)) log_ = text;
  }
  void AppendText(ui::Slot slot, int id, const std::string& text) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (IsLog(slot, id)) log_ += text;
  }
  int TextLength(ui::Slot slot, int id) override { return static_cast<int>(GetText(slot, id).size()); }
  bool IsChecked(ui::Slot, int) override { return false; }
  void SetChecked(ui::Slot, int, bool) override {}
  void EnableControl(ui::Slot, int, bool) override {}
  void SetProgressRange(ui::Slot, int, int, int) override {}
  void SetProgressPos(ui::Slot, int, int) override {}
  void ListClear(ui::Slot, int) override {}
  void ListAdd(ui::Slot, int, const std::string&) override {}
  void ListDelete(ui::Slot, int, int) override {}
  int ListCount(ui::Slot, int) override { return 0; }
  int ListSelection(ui::Slot, int) override { return -1; }
  void ListSetSelection(ui::Slot, int, int) override {}
  void PostMain(unsigned, std::uintptr_t, std::intptr_t) override {}
  std::intptr_t SendMain(unsigned, std::uintptr_t, std::intptr_t) override { return 0; }
  void SetTimer(int, std::uint32_t) override {}
  void KillTimer(int) override {}
  int MessageBox(const std::string&, const std::string&, unsigned) override { return 0; }
  void Beep() override {}

 private:
  static bool IsLog(ui::Slot slot, int id) { return slot == ui::Slot::Main && id == kMainLog; }
  std::mutex mu_;
  std::string log_;
};

struct Probe {
  LogUi ui;
  std::shared_ptr<MessageQueue> queues[3];
  Probe() {
    for (int w = 0; w < 3; ++w) queues[w] = CreateWorkerQueue(static_cast<Worker>(w));
    ui::SetUi(&ui);
  }
};

// Made before main(), so nothing posted or logged by a test is lost.
Probe g_probe;

}  // namespace

std::vector<Posted> TakePosted() {
  std::vector<Posted> out;
  for (int w = 0; w < 3; ++w) {
    // The queue in use now: a test may have made its own in place of the one made at start.
    std::shared_ptr<MessageQueue> q = WorkerQueue(static_cast<Worker>(w));
    if (!q) continue;
    ThreadMessage m;
    while (q->Size() > 0) {
      q->Get(m);
      out.push_back({static_cast<Worker>(w), m.msg, m.wparam, m.lparam});
    }
  }
  return out;
}

std::string TakeLog() {
  ui::Ui& u = ui::TheUi();
  std::string log = u.GetText(ui::Slot::Main, kMainLog);
  u.SetText(ui::Slot::Main, kMainLog, "");
  return log;
}

}  // namespace pio::test
