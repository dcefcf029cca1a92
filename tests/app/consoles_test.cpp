// The log writers' limits and the check boxes that pause the patrols.
#include "app/consoles.h"

#include <thread>

#include "app/shell.h"
#include "app_fixture.h"
#include "support/test_services.h"

namespace pio::test {
namespace {

using ui::Slot;
using ConsolesTest = AppTest;

// Each case gives the size of the text already in the main log. At 0 and 10240 held, the new line
// is appended to it. At 10241 and 20000 the log is emptied first, so it holds only the new line.
TEST_F(ConsolesTest, MainLogIsEmptiedOnlyAboveItsLimit) {
  struct Case {
    std::size_t held;
    bool emptied;
  };
  for (const Case& c : {Case{0, false}, Case{10240, false}, Case{10241, true}, Case{20000, true}}) {
    SCOPED_TRACE(c.held);
    const std::string before(c.held, 'a');
    ui.SetText(Slot::Main, main_ids::kLog, before);
    AppendLog("マスター\r\n");
    EXPECT_EQ(Main(main_ids::kLog), (c.emptied ? std::string() : before) + "マスター\r\n");
  }
}

// A pane holding 16000 characters still takes one more append. Once it holds 16001, the next
// append replaces the whole pane with the reset notice followed by the new text.
TEST_F(ConsolesTest, PaneIsResetAboveItsLimit) {
  const std::string reset = "---EditBoxメモリオーバー、リセットします。---\r\n";
  struct Case {
    int pane;
    int id;
  };
  // Each pane code is paired with the debug-window control that shows that pane.
  for (const Case& c : {Case{PANE_NAGATOYUKI, 1004}, Case{PANE_TAINAKARITSU, 1019}, Case{PANE_IZUMIKONATA, 1020}}) {
    SCOPED_TRACE(c.pane);
    ui.SetText(Slot::Show, c.id, std::string(16000, 'p'));
    AppendPaneLog(c.pane, "x");
    EXPECT_EQ(Debug(c.id), std::string(16000, 'p') + "x");
    AppendPaneLog(c.pane, "y");
    EXPECT_EQ(Debug(c.id), reset + "y");
  }
  // Other codes write nowhere.
  AppendPaneLog(32822, "lost");
  AppendPaneLog(0, "lost");
  // Neither unknown code reached any of the three panes or the main log.
  for (int id : {1004, 1019, 1020}) EXPECT_EQ(Debug(id).find("lost"), std::string::npos);
  EXPECT_EQ(Main(main_ids::kLog), "");
}

// Why something failed goes on a line of its own in the pane of the worker whose thread it
// happened on (the commander's for any other thread), never on the main log; the character's
// words before it stay as they were.
TEST_F(ConsolesTest, AFailureReasonFollowsOnALineOfItsOwnInTheWorkersPane) {
  // The pane ends mid-line, so the first reason starts with \r\n. An empty reason is shown as "?".
  AppendPaneLog(PANE_NAGATOYUKI, "[3] ");
  LogFailureReason("板一覧取得失敗", "HTTP 404");
  LogFailureReason("ita.bbs 書き込み失敗", "");
  EXPECT_EQ(Debug(debug_ids::kYukiPane), "[3] \r\n板一覧取得失敗: HTTP 404\r\nita.bbs 書き込み失敗: ?\r\n");
  // The worker thread marks itself as Konata's, so its reason follows its own text in Konata's
  // pane and not the commander's. The join makes the pane final before it is checked.
  test::WiredThread([] {
    SetThreadPane(PANE_IZUMIKONATA);
    AppendPaneLog(PANE_IZUMIKONATA, "失敗...なんで？\r\n");
    LogFailureReason("dat 取得失敗", "HTTP 503");
  }).join();
  EXPECT_EQ(Debug(debug_ids::kKonataPane), "失敗...なんで？\r\ndat 取得失敗: HTTP 503\r\n");
  EXPECT_EQ(Debug(debug_ids::kRitsuPane), "");
  EXPECT_EQ(Main(main_ids::kLog), "");
}

TEST_F(ConsolesTest, LogsBeforeTheWindowsExistGoNowhere) {
  // With the debug window destroyed, pane text is dropped. The main log behaves the same once the
  // main window is gone.
  ui.DestroyWindow(Slot::Show);
  AppendPaneLog(PANE_NAGATOYUKI, "early");
  EXPECT_EQ(Debug(debug_ids::kYukiPane), "");
  ui.DestroyWindow(Slot::Main);
  AppendLog("early");
  EXPECT_EQ(Main(main_ids::kLog), "");
}

TEST_F(ConsolesTest, CheckBoxesStartAndStopTheirTimers) {
  struct Case {
    int box;
    void (*apply)();
    int timer;
    std::uint32_t period;
    int pane;
  };
  // Each box names its apply function, the timer it drives and that timer's period: 300000 ms for
  // Ritsu's search and 59000 ms for Konata's patrol. Each start and each stop adds its own notice
  // to that worker's pane.
  for (const Case& c : {Case{debug_ids::kRitsu, ApplyRitsuCheckbox, kSearchTimer, 300000, debug_ids::kRitsuPane},
                        Case{debug_ids::kKonata, ApplyKonataCheckbox, kPatrolTimer, 59000, debug_ids::kKonataPane}}) {
    ui.SetChecked(Slot::Show, c.box, true);
    c.apply();
    EXPECT_EQ(ui.TimerPeriod(c.timer), c.period);
    EXPECT_EQ(Debug(c.pane), "\r\n(タイマーが起動しました)\r\n");
    ui.SetChecked(Slot::Show, c.box, false);
    c.apply();
    EXPECT_FALSE(ui.TimerActive(c.timer));
    EXPECT_EQ(Debug(c.pane), "\r\n(タイマーが起動しました)\r\n\r\n(タイマーが切られました)\r\n");
  }
}

// The debug window starts hidden. The main window's check box state, read on OnMainCommand,
// decides whether it is shown.
TEST_F(ConsolesTest, DebugCheckboxShowsAndHidesTheDebugWindow) {
  EXPECT_FALSE(ui.IsShown(Slot::Show));
  ui.SetChecked(Slot::Main, main_ids::kDebug, true);
  OnMainCommand(main_ids::kDebug);
  EXPECT_TRUE(ui.IsShown(Slot::Show));
  ui.SetChecked(Slot::Main, main_ids::kDebug, false);
  OnMainCommand(main_ids::kDebug);
  EXPECT_FALSE(ui.IsShown(Slot::Show));
}

}  // namespace
}  // namespace pio::test
