// A scratch data root, the UI model with both windows, and the workers stopped afterwards.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "app/commander.h"
#include "app/consoles.h"
#include "app/messages.h"
#include "app/runtime.h"
#include "app/workers.h"
#include "platform/clock.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "store/tracked_list.h"
#include "support/scratch_dir.h"
#include "support/ui_model.h"

namespace pio::test {

inline std::uint64_t PlentyOfDisk() { return 50ull << 30; }

class AppTest : public ::testing::Test {
 protected:
  AppTest() {
    CreateDataFolders();
    ReplaceSettings(NewSettingsBlock());
    SetTrackedListText("");
    SetFreeDiskProbe(&PlentyOfDisk);
    stop_requested = false;
  }
  ~AppTest() override {
    StopWorkers();
    SetFreeDiskProbe(nullptr);
    platform::SetClockSource(nullptr);
  }

  void StopWorkers() {
    ui.OpenGate();
    RequestWorkersStop();
    EXPECT_TRUE(TestUi::WaitUntil([] { return running_workers.load() == 0; }));
    ReleaseWorkers();
    stop_requested = false;
  }

  static int PaneId(Worker w) {
    return w == Worker::NagatoYuki ? debug_ids::kYukiPane
           : w == Worker::TainakaRitsu ? debug_ids::kRitsuPane
                                       : debug_ids::kKonataPane;
  }
  std::string Pane(Worker w) { return ui.GetText(ui::Slot::Show, PaneId(w)); }

  // Returns once the commander has handled everything posted to it before this call.
  void SyncCommander() {
    const std::string reply = "テストメッセージ受信\r\n";
    int before = CountOf(Pane(Worker::NagatoYuki), reply);
    ASSERT_TRUE(PostToWorker(Worker::NagatoYuki, TM_HELLO));
    ASSERT_TRUE(TestUi::WaitUntil([&] { return CountOf(Pane(Worker::NagatoYuki), reply) > before; }));
  }

  std::string Main(int id) { return ui.GetText(ui::Slot::Main, id); }
  std::string Debug(int id) { return ui.GetText(ui::Slot::Show, id); }

  ScratchDir scratch;
  TestUi ui;
};

}  // namespace pio::test
