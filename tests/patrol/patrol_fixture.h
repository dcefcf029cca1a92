// Shared pieces of the patrol suites: a window model that remembers what the patrol wrote,
// and a clock the test drives.
#pragma once
#include <atomic>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "runtime/runtime.h"
#include "support/recording_ui.h"
#include "support/runtime_stand_in.h"
#include "ui/control_ids.h"

namespace pio::test {

// The recording UI with the patrol's pane and the main log at hand.
struct WindowModel : RecordingUi {
  std::string TakePatrolLog() { return TakeText(ui::Slot::Show, debug_ids::kKonataPane); }
  std::string TakeMainLog() { return TakeText(ui::Slot::Main, main_ids::kLog); }
};

// Program time under the test's control: a local time the test sets (2009-01-05 09:05 unless
// changed) and a tick that moves by `step` each time it is read.
class TestClock : public platform::ClockSource {
 public:
  std::atomic<std::uint32_t> tick{10000000};
  std::atomic<std::uint32_t> step{0};
  std::atomic<int> hour{9}, minute{5};
  std::uint32_t Tick() override { return tick.fetch_add(step.load()); }
  platform::LocalTime Local() override { return {2009, 1, 5, hour.load(), minute.load(), 7, 0}; }
};

// Messages posted to the commander since the last call.
inline std::vector<unsigned> TakeCommanderMessages() {
  std::vector<unsigned> out;
  for (const Posted& p : TakePosted())
    if (p.worker == Worker::NagatoYuki) out.push_back(p.msg);
  return out;
}

// The same, for suites that keep one per fixture.
struct CommanderInbox {
  CommanderInbox() { TakePosted(); }
  std::vector<unsigned> Take() { return TakeCommanderMessages(); }
};

}  // namespace pio::test
