// A scratch data root, services of its own, the UI model with both windows, and the workers
// stopped afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commander.h"
#include "app/workers.h"
#include "platform/clock.h"
#include "runtime/disk_space.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/thread_queue.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "store/tracked_list.h"
#include "support/scratch_dir.h"
#include "support/test_services.h"
#include "support/ui_model.h"
#include "ui/control_ids.h"

namespace pio::test {

inline std::uint64_t PlentyOfDisk() { return 50ull << 30; }
inline constexpr FreeDiskProbe kPlentyOfDisk = &PlentyOfDisk;

class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    CreateDataFolders();
    ReplaceSettings(NewSettingsBlock());
    SetTrackedListText("");
  }
  ~AppTest() override { StopWorkers(); }

  void StopWorkers() {
    ui.OpenGate();
    RequestWorkersStop();
    EXPECT_TRUE(TestUi::WaitUntil([] { return ThisProgram().running_workers.load() == 0; }));
    ReleaseWorkers();
    services.stop() = false;  // workers started again by hand must not leave at once
  }

  static int PaneId(Worker w) {
    return w == Worker::NagatoYuki     ? debug_ids::kYukiPane
           : w == Worker::TainakaRitsu ? debug_ids::kRitsuPane
                                       : debug_ids::kKonataPane;
  }
  std::string Pane(Worker w) { return ui.GetText(ui::Slot::Show, PaneId(w)); }

  // Starts the commander and returns once it has answered the TM_HELLO of its start, so that
  // SyncCommander knows which answer is the one to its own hello.
  void StartCommander() {
    const std::size_t before = HelloAnswers().size();
    StartWorker(Worker::NagatoYuki);
    ASSERT_TRUE(TestUi::WaitUntil([&] { return HelloAnswers().size() > before; }));
  }

  // Returns once the commander has handled everything posted to it before this call, and also
  // what those handlers posted to it in turn (a deletion posts its own refill): two hellos are
  // sent one after the other until nothing was handled between their answers.
  void SyncCommander() {
    std::size_t previous = HelloRoundTrip();
    for (int round = 0; round < 100 && previous != kNoAnswer; ++round) {
      const std::size_t answer = HelloRoundTrip();
      if (answer == kNoAnswer || answer == previous + 2) return;  // only this hello's "[n] " came between
      previous = answer;
    }
    ADD_FAILURE() << "the commander never ran out of messages";
  }

  // Posts TM_HELLO and waits for its answer; the answer's place among the pane's appends, or
  // kNoAnswer (the failure is recorded).
  static constexpr std::size_t kNoAnswer = static_cast<std::size_t>(-1);
  std::size_t HelloRoundTrip() {
    const std::size_t answered = HelloAnswers().size();
    std::vector<std::size_t> answers;
    if (!PostToWorker(Worker::NagatoYuki, TM_HELLO)) {
      ADD_FAILURE() << "the commander has no queue";
      return kNoAnswer;
    }
    if (!TestUi::WaitUntil([&] { return (answers = HelloAnswers()).size() > answered; })) {
      ADD_FAILURE() << "the commander did not answer";
      return kNoAnswer;
    }
    return answers[answered];
  }
  // Places of the commander's hello answers among its pane's appends.
  std::vector<std::size_t> HelloAnswers() {
    std::vector<std::string> appends = ui.Appends(ui::Slot::Show, debug_ids::kYukiPane);
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < appends.size(); ++i)
      if (appends[i] == "テストメッセージ受信\r\n") at.push_back(i);
    return at;
  }

  std::string Main(int id) { return ui.GetText(ui::Slot::Main, id); }
  std::string Debug(int id) { return ui.GetText(ui::Slot::Show, id); }

  ScratchDir scratch;
  TestServices services;
  FreeDiskProbeScope disk{&kPlentyOfDisk};
  TestUi ui;
};

}  // namespace pio::test
