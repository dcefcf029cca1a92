#include "support/runtime_stand_in.h"

#include <memory>

#include "runtime/thread_queue.h"
#include "support/recording_ui.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

namespace pio::test {
namespace {

struct Probe {
  RecordingUi ui;  // keeps the main log (and whatever else the code shows)
  Probe() { KeepPosts(); }
};

// Made before main(), so nothing posted or logged by a test is lost.
Probe g_probe;

}  // namespace

void KeepPosts() {
  for (int w = 0; w < 3; ++w) CreateWorkerQueue(static_cast<Worker>(w));
}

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
  std::string log = u.GetText(ui::Slot::Main, main_ids::kLog);
  u.SetText(ui::Slot::Main, main_ids::kLog, "");
  return log;
}

}  // namespace pio::test
