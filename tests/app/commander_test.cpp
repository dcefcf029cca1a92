// NagatoYuki's handlers, driven through its queue.
#include <atomic>

#include "app/shell.h"
#include "app_fixture.h"
#include "platform/fs.h"
#include "store/board_list_entry.h"
#include "store/board_record.h"
#include "store/records.h"
#include "store/registration_record.h"
#include "store/tracked_thread.h"
#include "support/scratch_dir.h"

namespace pio::test {
namespace {

using ui::Slot;

class CommanderTest : public AppTest {
 protected:
  // The patrol box is checked and the patrol timer set before the commander starts, so tests can
  // see the commander pause and resume the patrol.
  void Start() {
    ui.SetChecked(Slot::Show, debug_ids::kKonata, true);
    ui.SetTimer(kPatrolTimer, kPatrolPeriod);
    StartCommander();
  }
  // ASSERT ends the test at once if a post fails.
  void Post(unsigned msg, std::uintptr_t w = 0) { ASSERT_TRUE(PostToWorker(Worker::NagatoYuki, msg, w)); }
};

TEST_F(CommanderTest, DownloadTotalCountsWholeUnitsAndCarriesTheRest) {
  struct Case {
    std::uint8_t unit;
    const char* label;
    std::vector<std::uint32_t> reports;
    std::vector<const char*> shown;  // static 1011 after each report
  };
  // For KByte: 1000 shows 0. Adding 48 makes 1048, which is 1 with 24 carried. Adding 3072 makes
  // 3096, which is 3 more for a total of 4, with 24 carried. Adding 0 leaves 4. For GByte: 2^31
  // shows 2, and adding 2^30 shows 3.
  const Case cases[] = {
      // 700000 + 400000 = 1048576 + 51424; the 51424 carried make the next 997152 a whole MByte.
      {0, "総DL量(MByte)", {700000, 400000, 997151, 1}, {"0", "1", "1", "2"}},
      {1, "総DL量(KByte)", {1000, 48, 3072, 0}, {"0", "1", "4", "4"}},
      {2, "総DL量(GByte)", {1u << 31, 1u << 30}, {"2", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.unit));
    // The unit is set before Start, so the commander reads it when it starts and shows the
    // matching label.
    ChangeSettings([&](SettingsBlock& b) { b.download_unit = c.unit; });
    ui.SetText(Slot::Main, main_ids::kTotal, "0");
    Start();
    SyncCommander();
    EXPECT_EQ(Main(main_ids::kTotalLabel), c.label);
    for (std::size_t i = 0; i < c.reports.size(); ++i) {
      Post(TM_ADD_DOWNLOADED, c.reports[i]);
      SyncCommander();
      EXPECT_EQ(Main(main_ids::kTotal), c.shown[i]) << "after report " << i;
    }
    // Stopping after each case lets the next case start a new commander with its own unit.
    StopWorkers();
  }
}

// The test sets the tick by hand. It starts 294967296 below 2^32, so adding a large elapsed time
// wraps it.
class SteppedClock : public platform::ClockSource {
 public:
  std::atomic<std::uint32_t> tick{4000000000u};  // wraps during the test
  std::uint32_t Tick() override { return tick.load(); }
  // A fixed local time keeps any time-stamped output the same on every run.
  platform::LocalTime Local() override { return {2009, 1, 5, 7, 3, 5, 42}; }
};

TEST_F(CommanderTest, PeriodicJobWritesFilesAndTruncatedHours) {
  SteppedClock clock;
  platform::ClockScope clock_in(&clock);
  const std::uint32_t start = clock.tick.load();
  Start();
  SyncCommander();
  SetTrackedListText("http://a.2ch.net/test/read.cgi/x/1/");
  Post(TM_URLS_CHANGED);
  struct Step {
    std::uint32_t elapsed;
    const char* hours;
  };
  // The steps pin where the hours truncate: 3600000 and 3601008 ms still show 0, 3601009 shows 1,
  // and 36010083 shows 10.
  for (const Step& s : {Step{3600000, "0"}, Step{3601008, "0"}, Step{3601009, "1"}, Step{36010083, "10"}}) {
    clock.tick = start + s.elapsed;
    Post(TM_WORK);
    SyncCommander();
    EXPECT_EQ(Main(main_ids::kHours), s.hours) << s.elapsed;
  }
  // The first periodic job saved the changed list and wrote a 420-byte Setting.ini.
  EXPECT_EQ(ReadNative("Cache/AllUrl.txt"), "http://a.2ch.net/test/read.cgi/x/1/");
  EXPECT_EQ(ReadNative("Cache/Setting.ini").size(), 420u);
  // Saved only when the list changed since the last job.
  WriteNative("Cache/AllUrl.txt", "untouched");
  Post(TM_WORK);
  SyncCommander();
  EXPECT_EQ(ReadNative("Cache/AllUrl.txt"), "untouched");
}

// A kill loses the changes not yet saved, so the list is saved as soon as the commander has
// nothing else waiting, not only by the six-minute job.
TEST_F(CommanderTest, TrackedListIsSavedSoonAfterItChanges) {
  const std::string a = "http://a.2ch.net/test/read.cgi/x/1/", b = "http://a.2ch.net/test/read.cgi/x/2/";
  Start();
  SyncCommander();
  AddTracked(a);
  AddTracked(b);
  // The test polls with WaitUntil, because the save happens when the commander has nothing
  // waiting, not at a sync point. Both addresses are written back to back, with no separator.
  EXPECT_TRUE(TestUi::WaitUntil([&] { return ReadNative("Cache/AllUrl.txt") == a + b; }));
  RemoveTracked(a);
  EXPECT_TRUE(TestUi::WaitUntil([&] { return ReadNative("Cache/AllUrl.txt") == b; }));
  SyncCommander();
  // The pane records the save request and the commander's reply to it.
  EXPECT_NE(Pane(Worker::NagatoYuki).find("ファイルの保存要求...そのうちやる。\r\n"), std::string::npos);
}

// A resident program outlives half the tick count's range (24.8 days) and its wrap (49.7 days):
// the hours keep counting instead of turning negative or starting again from 0.
TEST_F(CommanderTest, RunningHoursKeepCountingPastTheTickCountsRange) {
  SteppedClock clock;
  platform::ClockScope clock_in(&clock);
  const std::uint32_t start = clock.tick.load();
  Start();
  SyncCommander();
  struct Step {
    std::uint64_t elapsed;
    const char* hours;
  };
  for (const Step& s : {Step{2000000000, "555"}, Step{4000000000, "1110"}, Step{6000000000, "1666"}}) {
    // The cast keeps the low 32 bits. With a start of 4000000000, every step's tick has wrapped;
    // 6000000000 also passes 2^32 after the start.
    clock.tick = static_cast<std::uint32_t>(start + s.elapsed);
    Post(TM_WORK);
    SyncCommander();
    EXPECT_EQ(Main(main_ids::kHours), s.hours) << s.elapsed;
  }
}

TEST_F(CommanderTest, BacklogStopsThePatrolTimerAtTwentyAndRestartsItAtTen) {
  // Two tracked-thread records make the tracked count 2.
  WriteNative("Cache/20090105070305001.cch", "");
  WriteNative("Cache/20090105070305002.cch", "");
  Start();
  SyncCommander();
  EXPECT_EQ(Debug(debug_ids::kTrackedCount), "2");
  // A parameter of 1 raises the backlog by one. After 19 the timer is still running.
  for (int i = 1; i <= 19; ++i) Post(TM_BACKLOG, 1);
  SyncCommander();
  EXPECT_TRUE(ui.TimerActive(kPatrolTimer));
  Post(TM_BACKLOG, 1);
  SyncCommander();
  // The 20th raise crosses the threshold: the commander logs the counter, stops the timer,
  // unchecks the patrol box and tells the patrol pane.
  EXPECT_NE(Pane(Worker::NagatoYuki).find("] バッファカウンタ更新(+)(20)\r\n"), std::string::npos);
  EXPECT_FALSE(ui.TimerActive(kPatrolTimer));
  EXPECT_FALSE(ui.IsChecked(Slot::Show, debug_ids::kKonata));
  EXPECT_NE(Pane(Worker::IzumiKonata).find("\r\n(タイマーが切られました)\r\n"), std::string::npos);
  EXPECT_EQ(ui.ProgressPos(Slot::Show, debug_ids::kBacklogBar), 20);

  // The CircleTime bar cycles 1, 2, 0 over the two tracked threads as jobs start.
  const int circle[] = {1, 2, 0, 1, 2, 0, 1, 2, 0};
  for (int i = 0; i < 9; ++i) {
    // A parameter of 2 lowers the backlog by one each time, and each message also steps the circle
    // bar.
    Post(TM_BACKLOG, 2);
    SyncCommander();
    EXPECT_EQ(ui.ProgressPos(Slot::Show, debug_ids::kCircleBar), circle[i]);
  }
  // Nine decrements take 20 down to 11, still above the restart level.
  EXPECT_FALSE(ui.TimerActive(kPatrolTimer)) << "11 still waiting";
  // The tenth decrement reaches 10, which restarts the timer with the normal period and checks the
  // box again.
  Post(TM_BACKLOG, 2);
  SyncCommander();
  EXPECT_TRUE(ui.TimerActive(kPatrolTimer));
  EXPECT_EQ(ui.TimerPeriod(kPatrolTimer), kPatrolPeriod);
  EXPECT_TRUE(ui.IsChecked(Slot::Show, debug_ids::kKonata));
  EXPECT_NE(Pane(Worker::IzumiKonata).find("\r\n(タイマーが起動しました)\r\n"), std::string::npos);
  // Only a pause by the backlog is lifted by it.
  ui.SetChecked(Slot::Show, debug_ids::kKonata, false);
  for (int i = 0; i < 5; ++i) Post(TM_BACKLOG, 1);
  for (int i = 0; i < 5; ++i) Post(TM_BACKLOG, 2);
  SyncCommander();
  EXPECT_FALSE(ui.IsChecked(Slot::Show, debug_ids::kKonata));
}

TEST_F(CommanderTest, TrackedCountFollowsStartsAndStops) {
  WriteNative("Cache/20090105070305001.cch", "");
  Start();
  // One record makes the count 1. Two starts raise it to 3, and the circle bar's upper bound
  // follows.
  Post(TM_TRACKED_COUNT, 1);
  Post(TM_TRACKED_COUNT, 1);
  SyncCommander();
  EXPECT_EQ(Debug(debug_ids::kTrackedCount), "3");
  EXPECT_EQ(ui.ProgressHigh(Slot::Show, debug_ids::kCircleBar), 3);
  // A stop lowers the count by one, to 2.
  Post(TM_TRACKED_COUNT, 2);
  SyncCommander();
  EXPECT_EQ(Debug(debug_ids::kTrackedCount), "2");
}

TEST_F(CommanderTest, DeletingFromAnEmptyListOnlyComplains) {
  // The main handlers are installed, so the box the commander asks for is shown when the queue is
  // pumped.
  ui.SetHandlers(HandleMainMessage, OnMainTimer);
  ui.SetChecked(Slot::Main, main_ids::kBoards, true);
  Start();
  Post(TM_REFRESH_LIST);
  Post(TM_DELETE_SELECTED);
  SyncCommander();
  EXPECT_NE(Pane(Worker::NagatoYuki).find("リストの項目削除...完了\r\n"), std::string::npos);
  // Pumping until no message is left delivers the box request from the commander to the main
  // handler.
  while (ui.Pump(0)) {
  }
  auto boxes = ui.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "削除する項目が無いんだけど・・・?");
  EXPECT_EQ(boxes[0].caption, "ピオ");
  EXPECT_EQ(boxes[0].type, 0u);
  EXPECT_EQ(Main(main_ids::kCount), "0");
}

// Only the version and the thread URL are set; every other field keeps its default.
std::string RegistrationBytes(const std::string& url) {
  RegistrationRecord r;
  r.version = 16;
  r.thread_url = url;
  return r.Bytes();
}

// The list box shows the list job's lines for the view button that is on, the first selected.
TEST_F(CommanderTest, RefreshShowsTheCheckedListsLines) {
  const std::pair<const char*, const char*> boards[] = {{"20090105070305001.ita", "一"},
                                                        {"20090105070305002.ita", "二"}};
  // Each board record has a title and the first keyword "k". The list shows each entry as
  // title(keyword).
  for (const auto& [name, title] : boards) {
    BoardRecord r;
    r.board_title = title;
    r.keywords[0] = "k";
    WriteNative(std::string("Cache/") + name, r.Bytes());
  }
  ui.SetChecked(Slot::Main, main_ids::kBoards, true);
  Start();
  Post(TM_REFRESH_LIST);
  SyncCommander();
  EXPECT_EQ(ui.ListItems(Slot::Main, main_ids::kList), (std::vector<std::string>{"一(k)", "二(k)"}));
  // After a refresh the first item is selected.
  EXPECT_EQ(ui.ListSelection(Slot::Main, main_ids::kList), 0);
  EXPECT_EQ(Main(main_ids::kCount), "2");
  // No view button on: an empty list.
  ui.SetChecked(Slot::Main, main_ids::kBoards, false);
  Post(TM_REFRESH_LIST);
  SyncCommander();
  EXPECT_TRUE(ui.ListItems(Slot::Main, main_ids::kList).empty());
  EXPECT_EQ(Main(main_ids::kCount), "0");
}

TEST_F(CommanderTest, DeletesTheSelectedEntryOfEachKind) {
  const std::string a = "http://a.2ch.net/test/read.cgi/news/100/";
  const std::string b = "http://a.2ch.net/test/read.cgi/news/200/";
  WriteNative("Cache/20090105070305001.sure", RegistrationBytes(a));
  WriteNative("Cache/20090105070305002.sure", RegistrationBytes(b));
  SetTrackedListText(a + b);
  TrackedThreadRecord tracked;
  tracked.body = "<dt>1</dt>";
  WriteNative("Cache/20090105070305003.cch", tracked.Bytes());

  ui.SetChecked(Slot::Main, main_ids::kThreads, true);
  Start();
  Post(TM_REFRESH_LIST);
  SyncCommander();
  // The threads view lists the two registrations, not the tracked-thread record.
  ASSERT_EQ(ui.ListCount(Slot::Main, main_ids::kList), 2);
  EXPECT_EQ(Main(main_ids::kCount), "2");
  // Selecting the second item deletes one registration and removes address b from the tracked
  // list.
  ui.ListSetSelection(Slot::Main, main_ids::kList, 1);
  Post(TM_DELETE_SELECTED);
  SyncCommander();  // the deletion posts its own refill, handled before this sync
  EXPECT_EQ(ui.ListCount(Slot::Main, main_ids::kList), 1);
  EXPECT_EQ(TrackedListText().find(b), std::string::npos);
  EXPECT_NE(TrackedListText().find(a), std::string::npos);
  // Survivors are counted rather than one file being named: exactly one of the two .sure files
  // must remain.
  EXPECT_EQ(ExistsNative("Cache/20090105070305001.sure") + ExistsNative("Cache/20090105070305002.sure"), 1);

  // Nothing selected: nothing deleted.
  ui.ListSetSelection(Slot::Main, main_ids::kList, -1);
  Post(TM_DELETE_SELECTED);
  SyncCommander();
  EXPECT_EQ(ui.ListCount(Slot::Main, main_ids::kList), 1);

  // A tracked-thread entry is only marked stopped; the patrol ends it later.
  ui.SetChecked(Slot::Main, main_ids::kThreads, false);
  // Switching to the cache view lists the single .cch record.
  ui.SetChecked(Slot::Main, main_ids::kCache, true);
  Post(TM_REFRESH_LIST);
  SyncCommander();
  ASSERT_EQ(ui.ListCount(Slot::Main, main_ids::kList), 1);
  ui.ListSetSelection(Slot::Main, main_ids::kList, 0);
  Post(TM_DELETE_SELECTED);
  SyncCommander();
  // The record file still exists, with its stop flag set and its body unchanged.
  auto stored = TrackedThreadRecord::Parse(ReadNative("Cache/20090105070305003.cch"));
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(stored->header.stop_flag);
  EXPECT_EQ(stored->body, "<dt>1</dt>");
}

// Concatenates one entry's bytes per pair, in the order given, into a whole board list.
std::string BoardList(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  for (const auto& [title, url] : entries) {
    BoardListEntry e;
    e.board_title = title;
    e.board_url = url;
    out += e.Bytes();
  }
  return out;
}

TEST_F(CommanderTest, FindsTheBoardTitleOfTheTypedAddress) {
  // The board dialog is built with static 1003 for the title and edit 1004 for the address, the
  // two controls the commander reads and writes.
  ui::WindowSpec ita{
      "NORMALDLG",
      "板登録",
      0,
      0,
      350,
      283,
      {{1003, ui::ControlKind::Static, "", 0, 0, 0, 0, 1, 1}, {1004, ui::ControlKind::Edit, "", 0, 0, 0, 0, 1, 1}}};
  ui.CreateWindowFrom(Slot::Ita, ita);
  // Two entries share the tech URL. The lookup must show the first one, "プログラム".
  WriteNative("Cache/ita.bbs", BoardList({{"ニュース速報", "http://a.2ch.net/news/"},
                                          {"プログラム", "http://b.2ch.net/tech/"},
                                          {"同じ", "http://b.2ch.net/tech/"}}));
  Start();
  struct Case {
    const char* typed;
    const char* title;
  };
  ui.SetText(Slot::Ita, 1003, "before");
  ui.SetText(Slot::Ita, 1004, "http://b.2ch.net/tech/");
  Post(TM_FIND_BOARD_TITLE);
  SyncCommander();
  EXPECT_EQ(ui.GetText(Slot::Ita, 1003), "before") << "no board list in memory";
  Post(TM_LOAD_BOARD_LIST);
  // Matching is exact and case sensitive. A capital A finds nothing and clears the title, and so
  // does an empty address.
  for (const Case& c : {Case{"http://b.2ch.net/tech/", "プログラム"}, Case{"http://a.2ch.net/news/", "ニュース速報"},
                        Case{"http://A.2ch.net/news/", ""}, Case{"", ""}}) {
    ui.SetText(Slot::Ita, 1004, c.typed);
    Post(TM_FIND_BOARD_TITLE);
    SyncCommander();
    EXPECT_EQ(ui.GetText(Slot::Ita, 1003), c.title) << c.typed;
  }
  // Once the list is freed, a lookup leaves the shown title as it was.
  Post(TM_FREE_BOARD_LIST);
  ui.SetText(Slot::Ita, 1003, "kept");
  Post(TM_FIND_BOARD_TITLE);
  SyncCommander();
  EXPECT_EQ(ui.GetText(Slot::Ita, 1003), "kept");
}

// This is the free space the probe reports, in bytes, set by each step. It starts at 50 GiB.
std::atomic<std::uint64_t> g_free{50ull << 30};
std::uint64_t SettableDisk() { return g_free.load(); }
constexpr FreeDiskProbe kSettableDisk = &SettableDisk;

TEST_F(CommanderTest, LowDiskPausesThePatrolUntilThereIsSpaceAgain) {
  FreeDiskProbeScope settable(&kSettableDisk);
  Start();
  struct Step {
    unsigned before;      // 0 or TM_DISK_RETRY, posted before the periodic job
    std::uint64_t free;   // bytes
    bool prompt;          // AM_LOW_DISK posted
    bool patrol_running;  // Konata box checked, enabled, timer 3 set
  };
  const Step steps[] = {
      {0, 104857600, false, true},               // exactly 100 MiB is enough
      {0, 104857599, true, false},               // low: prompt once and pause
      {0, 1000, false, false},                   // still low: no second prompt
      {0, 200u << 20, false, true},              // space again: resume
      {0, 1000, true, false},                    // low again: prompt
      {TM_DISK_RETRY, 1000, true, false},        // Retry, still low: prompt again
      {TM_DISK_RETRY, 200u << 20, false, true},  // Retry with space: resume as well
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    g_free = s.free;
    // The Retry message is queued ahead of the periodic job, so it is handled first.
    if (s.before) Post(s.before);
    Post(TM_WORK);
    SyncCommander();
    bool prompted = false;
    // A handler is installed to note any AM_LOW_DISK request the commander posted. Pumping then
    // delivers whatever is waiting.
    ui.SetHandlers(
        [&](unsigned msg, std::uintptr_t, std::intptr_t) -> std::intptr_t {
          if (msg == AM_LOW_DISK) prompted = true;
          return 0;
        },
        nullptr);
    while (ui.Pump(0)) {
    }
    EXPECT_EQ(prompted, s.prompt);
    // The box's checked state, its enabled state, the button's enabled state and the patrol timer
    // must all agree with the step's expected state.
    EXPECT_EQ(ui.IsChecked(Slot::Show, debug_ids::kKonata), s.patrol_running);
    EXPECT_EQ(ui.IsEnabled(Slot::Show, debug_ids::kKonata), s.patrol_running);
    EXPECT_EQ(ui.IsEnabled(Slot::Show, debug_ids::kKonataButton), s.patrol_running);
    EXPECT_EQ(ui.TimerActive(kPatrolTimer), s.patrol_running);
  }
}

}  // namespace
}  // namespace pio::test
