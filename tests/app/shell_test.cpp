// Start-up, the main window's messages and the orderly shutdown, pumped through the UI model.
#include "app/shell.h"
#include "app_fixture.h"
#include "runtime/log.h"
#include "runtime/thread_queue.h"
#include "support/fake_bbs.h"
#include "support/recording_show.h"

#include <cstdlib>
#include <optional>

namespace pio::test {
namespace {

using ui::Slot;

class ShellTest : public AppTest {
 protected:
  ShellTest() {
    // Fresh model state for this test: only the main window, as the front end creates it.
    ui.DestroyWindow(Slot::Show);
    // Routes the pumped main-window messages and timer ticks to the shell's own handlers.
    ui.SetHandlers(HandleMainMessage, OnMainTimer);
    // Start-up asks for the board table when Cache\ita.bbs is missing; keep that local.
    setenv("PIO_MENU_URL", bbs.Url("/bbstable.html").c_str(), 1);
  }
  ~ShellTest() override { unsetenv("PIO_MENU_URL"); }

  // Pumps the main window until `done` holds (bounded).
  bool PumpUntil(const std::function<bool()>& done) {
    // Gives up after 2000 pumps of 5 each. done() is checked once more after the loop, so a
    // condition met on the last pump still counts.
    for (int i = 0; i < 2000 && !done(); ++i) ui.Pump(5);
    return done();
  }
  bool LogHas(const std::string& part) { return Main(main_ids::kLog).find(part) != std::string::npos; }

  // Creates the main window the way the front end would, then waits until start-up has logged the
  // line that begins the workers' runs.
  void StartUp() {
    OnMainWindowCreated();
    ASSERT_TRUE(PumpUntil([&] { return LogHas("板常駐とスレ巡回の開始...\r\n"); })) << Main(main_ids::kLog);
  }

  FakeBbs bbs;
};

TEST_F(ShellTest, StartsTheWorkersAndSavesOnClose) {
  // An empty ita.bbs is enough for start-up not to fetch the board table, so the fake server gets
  // no request.
  WriteNative("Cache/ita.bbs", "");
  StartUp();
  EXPECT_TRUE(ExistsNative("Cache") && ExistsNative("Save") && ExistsNative("NG"));
  // The fresh folder has no Setting.ini, which is why the log reports "設定ファイルが無いです".
  EXPECT_EQ(Main(main_ids::kLog),
            "マスター、起動しました。\r\nメインスレッドのピオです。\r\n実行の準備をします。\r\n"
            "インターネット接続を確認\r\n設定ファイルが無いです\r\n長門ちゃん正常起動。\r\n板一覧？　OK！\r\n"
            "りっちゃん正常起動。\r\nこなた正常起動。\r\n完了。\r\n板常駐とスレ巡回の開始...\r\n");
  EXPECT_TRUE(ui.WindowExists(Slot::Show));
  EXPECT_FALSE(ui.IsShown(Slot::Show));
  EXPECT_EQ(ui.ProgressHigh(Slot::Show, debug_ids::kTimerBar), 6000) << "the ten-minute bar's range";
  EXPECT_FALSE(ThisProgram().debug_mode.load());
  // Three workers run after start-up: NagatoYuki, TainakaRitsu and IzumiKonata.
  EXPECT_EQ(ThisProgram().running_workers.load(), 3);
  EXPECT_FALSE(services.stop().load());
  EXPECT_TRUE(ui.IsChecked(Slot::Main, main_ids::kBoards));
  EXPECT_TRUE(ui.IsChecked(Slot::Show, debug_ids::kRitsu));
  EXPECT_TRUE(ui.IsChecked(Slot::Show, debug_ids::kKonata));
  EXPECT_FALSE(ui.TimerActive(kStartTimer));
  // Periods are in milliseconds: 300000 for the search, 59000 for the patrol and 360000 for the
  // commander.
  EXPECT_EQ(ui.TimerPeriod(kSearchTimer), 300000u);
  EXPECT_EQ(ui.TimerPeriod(kPatrolTimer), 59000u);
  EXPECT_EQ(ui.TimerPeriod(kCommanderTimer), 360000u);
  // First requests: list refill, and the patrol's backlog report (Cache\ita.bbs exists).
  ASSERT_TRUE(ui.WaitForText(Slot::Show, debug_ids::kYukiPane, "リストボックスの更新...完了\r\n"));
  EXPECT_EQ(Pane(Worker::NagatoYuki).find("板一覧を更新"), std::string::npos);
  EXPECT_EQ(bbs.RequestCount(), 0u);

  // The tracked list as it stands at close is what gets written to AllUrl.txt.
  SetTrackedListText("http://a.2ch.net/test/read.cgi/x/1/");
  ui.PostMain(WM_CLOSE_MSG, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return ui.MainDestroyed(); }));
  EXPECT_EQ(ThisProgram().running_workers.load(), 0);
  EXPECT_TRUE(services.stop().load());
  EXPECT_EQ(ReadNative("Cache/AllUrl.txt"), "http://a.2ch.net/test/read.cgi/x/1/");
  const std::string settings = ReadNative("Cache/Setting.ini");
  ASSERT_EQ(settings.size(), 420u);
  // The first two bytes, 16 and 0, read as 16 little-endian. A first byte of 15 counts as older,
  // as the version-up test shows.
  EXPECT_EQ(settings[0], 16);
  EXPECT_EQ(settings[1], 0);
}

// Records one post: the target worker, the message and its wparam, with lparam dropped. The
// defaulted == lets whole vectors of posts be compared.
struct Sent {
  Worker worker;
  unsigned msg;
  std::uintptr_t wparam;
  bool operator==(const Sent&) const = default;
};
// RecordPost appends each observed post to g_sent. kRecordPost is the constant observer pointer
// handed to the scope below.
std::vector<Sent> g_sent;  // only the test thread posts here: no worker runs
void RecordPost(Worker w, unsigned msg, std::uintptr_t wparam, std::intptr_t) { g_sent.push_back({w, msg, wparam}); }
constexpr PostObserver kRecordPost = &RecordPost;

// What each button, menu item and timer tick hands to whom, in order, and what it says.
TEST_F(ShellTest, CommandsAndTimersPostTheirRequests) {
  using W = Worker;
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<Sent> posts;
    const char* log;
    const char* dialog;
  };
  // Each case's act should produce exactly these posts, this main-log text and at most one new
  // dialog. The greyed item and the unknown timer 9 produce none of them.
  const Case cases[] = {
      {"1001", [] { OnMainCommand(1001); }, {}, "", "Ita"},
      {"1002", [] { OnMainCommand(1002); }, {{W::NagatoYuki, TM_DELETE_SELECTED, 0}}, "", nullptr},
      {"1005", [] { OnMainCommand(1005); }, {}, "", "Sure"},
      {"1006", [] { OnMainCommand(1006); }, {{W::NagatoYuki, TM_REFRESH_LIST, 0}}, "", nullptr},
      {"1007", [] { OnMainCommand(1007); }, {{W::NagatoYuki, TM_REFRESH_LIST, 0}}, "", nullptr},
      {"1012", [] { OnMainCommand(1012); }, {{W::NagatoYuki, TM_REFRESH_LIST, 0}}, "", nullptr},
      {"1008", [] { OnMainCommand(1008); }, {}, "", "Option"},
      {"menu 1041", [] { OnMainCommand(1041); }, {}, "", "Pio"},
      {"menu 1042 (greyed)", [] { OnMainCommand(1042); }, {}, "", nullptr},
      {"menu 1044", [] { OnMainCommand(1044); }, {{W::NagatoYuki, TM_BOARD_MOVE, 0}}, "板移転の処理\r\n", nullptr},
      {"menu 1045", [] { OnMainCommand(1045); }, {}, "", "DatDown"},
      {"menu 1046", [] { OnMainCommand(1046); }, {}, "", "Option"},
      {"menu 1048",
       [] { OnMainCommand(1048); },
       {{W::NagatoYuki, TM_VERSION_CHECK, 0}},
       "バージョンアップチェック\r\n",
       nullptr},
      {"menu 1050", [] { OnMainCommand(1050); }, {}, "", "Search"},
      {"timer 2", [] { OnMainTimer(kSearchTimer); }, {{W::TainakaRitsu, TM_WORK, 0}}, "", nullptr},
      {"timer 3",
       [] { OnMainTimer(kPatrolTimer); },
       {{W::IzumiKonata, TM_WORK, 0}, {W::NagatoYuki, TM_BACKLOG, 1}},
       "",
       nullptr},
      {"timer 4", [] { OnMainTimer(kCommanderTimer); }, {{W::NagatoYuki, TM_WORK, 0}}, "", nullptr},
      {"timer 9", [] { OnMainTimer(9); }, {}, "", nullptr},
      {"debug 1001", [] { OnDebugCommand(1001); }, {{W::TainakaRitsu, TM_WORK, 0}}, "", nullptr},
      {"debug 1018",
       [] { OnDebugCommand(1018); },
       {{W::NagatoYuki, TM_BACKLOG, 1}, {W::IzumiKonata, TM_WORK, 0}},
       "",
       nullptr},
      {"debug 1002", [] { OnDebugCommand(1002); }, {{W::NagatoYuki, TM_TEST, 0}}, "", nullptr},
  };
  // The scope is held in an optional so that it can be ended by reset before the exit command
  // runs.
  std::optional<PostObserverScope> observed(std::in_place, &kRecordPost);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_sent.clear();
    ui.SetText(Slot::Main, main_ids::kLog, "");
    // The dialog record only grows, so the count is taken before the act and the earlier entries
    // are cut off afterwards.
    const std::size_t dialogs = ui.Dialogs().size();
    c.act();
    EXPECT_EQ(g_sent, c.posts);
    EXPECT_EQ(Main(main_ids::kLog), c.log);
    std::vector<std::string> opened = ui.Dialogs();
    opened.erase(opened.begin(), opened.begin() + static_cast<std::ptrdiff_t>(dialogs));
    EXPECT_EQ(opened, c.dialog ? std::vector<std::string>{c.dialog} : std::vector<std::string>{});
  }
  observed.reset();
  // The exit item closes; with no worker running yet that is at once.
  OnMainCommand(1049);
  // No worker has been started yet, so the exit item destroys the main window without waiting.
  EXPECT_TRUE(ui.MainDestroyed());
}

TEST_F(ShellTest, ShutdownLogsItsProgress) {
  WriteNative("Cache/ita.bbs", "");
  StartUp();
  ui.PostMain(WM_CLOSE_MSG, 0, 0);
  // The log lives with the window; watch it as it is shown instead.
  RecordingShow shown;
  ASSERT_TRUE(PumpUntil([&] { return ui.MainDestroyed(); }));
  // The whole log as shown during shutdown, collected by the RecordingShow made before pumping.
  const std::string log = shown.TakeMainLog();
  ASSERT_EQ(log.rfind("終了準備中...", 0), 0u) << log;
  std::size_t dots = log.find("\r\n全スレッド終了確認\r\n");
  ASSERT_NE(dots, std::string::npos);
  EXPECT_EQ(log.substr(dots), "\r\n全スレッド終了確認\r\n全処理終了");
  // 13 is the byte length of "終了準備中..." in Shift_JIS: five two-byte characters and three dots.
  // Between that and the final lines, only dots may appear, and there may be none.
  EXPECT_EQ(log.substr(13, dots - 13).find_first_not_of('.'), std::string::npos) << "only dots while waiting";
}

// Without ita.bbs, start-up makes the commander fetch the board table from the fake server,
// exactly once.
TEST_F(ShellTest, AsksForTheBoardTableWhenItIsMissing) {
  StartUp();
  ASSERT_TRUE(ui.WaitForText(Slot::Show, debug_ids::kYukiPane, "[2] 板一覧を更新..."));
  EXPECT_TRUE(TestUi::WaitUntil([&] { return bbs.RequestCount("/bbstable.html") == 1; }));
}

// OnMainWindowCreated never ran, so no worker exists and closing writes neither file.
TEST_F(ShellTest, ClosingBeforeTheWorkersRunSavesNothing) {
  ui.PostMain(WM_CLOSE_MSG, 0, 0);
  ui.Pump(0);
  EXPECT_TRUE(ui.MainDestroyed());
  EXPECT_FALSE(ExistsNative("Cache/Setting.ini"));
  EXPECT_FALSE(ExistsNative("Cache/AllUrl.txt"));
}

TEST_F(ShellTest, LowDiskPromptAnswers) {
  WriteNative("Cache/ita.bbs", "");
  StartUp();
  ASSERT_TRUE(ui.WaitForText(Slot::Show, debug_ids::kYukiPane, "リストボックスの更新...完了\r\n"));
  // Closed without a choice: nothing happens.
  ui.PostMain(AM_LOW_DISK, 0, 0);
  ui.Pump(0);
  ASSERT_EQ(ui.Boxes().size(), 1u);
  EXPECT_EQ(ui.Boxes()[0].type, 0x35u);
  EXPECT_EQ(ui.Boxes()[0].caption, "ピオ");
  EXPECT_EQ(ui.Boxes()[0].text.rfind("マスター、ディスクの空き容量が少なくなりました。", 0), 0u);
  // Retry: the commander resets the state and checks at once.
  ui.SetBoxAnswer(ui::ID_RETRY);
  ui.PostMain(AM_LOW_DISK, 0, 0);
  ui.Pump(0);
  ASSERT_TRUE(TestUi::WaitUntil([&] {
    std::string pane = Pane(Worker::NagatoYuki);
    std::size_t reset = pane.find("] エラーリセット\r\n");
    // The periodic run is looked for only after the reset line, so an earlier run does not count.
    return reset != std::string::npos && pane.find("] 定期処理...完了\r\n", reset) != std::string::npos;
  }));
  EXPECT_FALSE(ui.MainDestroyed());
  // Cancel: the program closes.
  ui.SetBoxAnswer(ui::ID_CANCEL);
  ui.PostMain(AM_LOW_DISK, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return ui.MainDestroyed(); }));
  // Cancel closes through the normal shutdown, so the 420-byte settings file is written.
  EXPECT_EQ(ReadNative("Cache/Setting.ini").size(), 420u);
}

TEST_F(ShellTest, DuplicateInstanceQuits) {
  WriteNative("Cache/ita.bbs", "");
  StartUp();
  RecordingShow shown;
  // The handler is called directly, not posted, so its log lines are there at once.
  HandleMainMessage(AM_ANOTHER_INSTANCE, 0, 0);
  EXPECT_EQ(shown.TakeMainLog(),
            "\r\nマスター、ピオの多重起動は禁止ですよ。\r\n2ch鯖負荷軽減のため、終了要求を送りますた。\r\n");
  ui.PostMain(AM_DUPLICATE_QUIT, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return ui.MainDestroyed(); }));
  const std::string log = shown.TakeMainLog();
  EXPECT_EQ(log.rfind("多重起動した模様。。。\r\n終了準備中...", 0), 0u) << log;
  ASSERT_FALSE(ui.Boxes().empty());
  EXPECT_EQ(ui.Boxes()[0].text, "終了要求を受信しました。多重起動のようです。");
  // This notice box has type 0.
  EXPECT_EQ(ui.Boxes()[0].type, 0u);
}

TEST_F(ShellTest, OlderSettingsRunTheVersionUpDialog) {
  WriteNative("Cache/ita.bbs", "");
  // 420 zero bytes whose first byte is 15, older than the 16 written now. Start-up logs the
  // version-up step before the commander starts and opens only the Vup dialog.
  std::string old(420, '\0');
  old[0] = 15;
  WriteNative("Cache/Setting.ini", old);
  StartUp();
  EXPECT_TRUE(LogHas("インターネット接続を確認\r\nバージョンアップ？\r\n長門ちゃん正常起動。\r\n"));
  EXPECT_EQ(ui.Dialogs(), std::vector<std::string>{"Vup"});
}

}  // namespace
}  // namespace pio::test
