// Alerts: which posts raise them, what the user's command receives, and the command's bounds.
#include "patrol/alerts.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "board_thread_fixture.h"
#include "platform/encoding.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "runtime/messages.h"
#include "store/alert_log.h"
#include "store/data_file.h"
#include "store/follow_settings.h"
#include "store/record_files.h"
#include "store/settings.h"
#include "store/tracked_list.h"
#include "support/fake_bbs.h"
#include "support/runtime_stand_in.h"
#include "support/scratch_dir.h"
#include "support/test_services.h"

namespace pio {
namespace {

const std::string kMe = "ピオ使い </b>◆Pio.Trip <b>";

std::string Post(const std::string& name, const std::string& body) {
  return name + "<>sage<>2009/01/05(月) 07:03:05<> " + body + " <>\n";
}

TEST(PostAlertsTest, RepliesToOwnPostsAndAlertWords) {
  const std::string dat = Post(kMe, "私の書き込み") + Post("名無し", "関係ない") + Post(kMe, "もう一つ") +
                          Post("名無し", "&gt;&gt;1 それな") +              // 4: a reply
                          Post("名無し", "&gt;&gt;2 違う人へ") +            // 5: not to me
                          Post(kMe, "&gt;&gt;1 自分へ") +                   // 6: my own
                          Post("名無し", "&gt;&gt;2-3 まとめて") +          // 7: a range holding mine
                          Post("名無し", "ピオ<br>って&quot;何&quot;？") +  // 8: a word
                          Post("名無し", "&gt;&gt;99999999 大きい");        // 9: no such post
  struct Want {
    AlertKind kind;
    int post;
  };
  const std::vector<Want> want = {{AlertKind::Reply, 4}, {AlertKind::Reply, 7}, {AlertKind::Word, 8}};
  const std::vector<Alert> got = PostAlerts(dat, 0, 3, kMe, {"ピオ"});
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << i;
    EXPECT_EQ(got[i].post, want[i].post) << i;
  }
  EXPECT_EQ(got[0].text, ">>1 それな");
  EXPECT_EQ(got[2].text, "ピオ\nって\"何\"？");
  EXPECT_EQ(got[2].word, "ピオ");
  // Without the user's name no reply is anyone's; posts up to `from` are old news.
  EXPECT_EQ(PostAlerts(dat, 0, 3, "", {}).size(), 0u);
  EXPECT_EQ(PostAlerts(dat, 0, 9, kMe, {"ピオ"}).size(), 0u);

  // A visit holding only the new part numbers it after the saved posts and learns the user's
  // earlier posts from the whole thread, read once and only when a post answers one of them.
  const std::size_t cut = [&] {
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) at = dat.find('\n', at) + 1;
    return at;
  }();
  int reads = 0;
  auto whole = [&] {
    ++reads;
    return dat;
  };
  const std::vector<Alert> tail = PostAlerts(dat.substr(cut), 3, 3, kMe, {"ピオ"}, whole);
  ASSERT_EQ(tail.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(tail[i].post, want[i].post) << i;
  EXPECT_EQ(reads, 1);
  const std::size_t eighth = [&] {
    std::size_t at = 0;
    for (int i = 0; i < 7; ++i) at = dat.find('\n', at) + 1;
    return at;
  }();
  reads = 0;
  const std::vector<Alert> words = PostAlerts(dat.substr(eighth), 7, 7, kMe, {"ピオ"}, whole);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0].post, 8);
  EXPECT_EQ(reads, 0);
}

TEST(RunCommandTest, DeadlineAndOutputBound) {
  platform::CommandRun run = platform::RunCommand({"sh", "-c", "echo \"$X\"; exit 3"}, {{"X", "値"}}, 10000, 100);
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(run.output, "値\n");
  // Endless output: cut at the bound; the command ended at its deadline with what it started.
  run = platform::RunCommand({"sh", "-c", "yes & sleep 60"}, {}, 300, 1000);
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.output.size(), 1000u);
  run = platform::RunCommand({"/nonexistent/command"}, {}, 1000, 100);
  EXPECT_FALSE(run.started);
  EXPECT_FALSE(run.failure.empty());
}

class AlertsTest : public test::BoardThreadTest {
 protected:
  void SetUp() override {
    BoardThreadTest::SetUp();
    ChangeSettings([](SettingsBlock& s) {
      s.handle = "ピオ使い";
      s.trip = "Pio.Trip";
    });
    // The user's command writes every field it gets, each after a line of its name, into a
    // file of its own per alert, whole once it is there.
    test::WriteNative("alert.sh",
                      "#!/bin/sh\n"
                      "out=\"$1/$PIO_ALERT_KIND-$PIO_ALERT_POST.txt\"\n"
                      "for v in KIND BOARD TITLE POST NAME TEXT WORD PAGE; do\n"
                      "  eval \"printf '%s\\n%s\\n' \\\"== $v\\\" \\\"\\$PIO_ALERT_$v\\\"\"\n"
                      "done > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n");
    ::chmod("alert.sh", 0755);
    FollowSettings settings;
    settings.alerts = true;
    settings.alert_words = {"ピオ"};
    settings.on_alert = scratch.path() + "/alert.sh " + scratch.path();
    ASSERT_TRUE(StoreFollowSettings(settings));
  }
  // What the command wrote for one alert (bounded wait); "" when it never came.
  static std::string CommandOutput(const std::string& kind, int post) {
    const std::string name = kind + "-" + std::to_string(post) + ".txt";
    for (int i = 0; i < 1000 && !test::ExistsNative(name); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return test::ExistsNative(name) ? test::ReadNative(name) : "";
  }
};

TEST_F(AlertsTest, ReplyWordAndFallReachTheLogTheListAndTheCommandUnchanged) {
  const std::string hostile = "&quot;$(touch pwned)&quot; `touch pwned2` 'q' &gt;&gt;1<br>二行目";
  bbs.SetBody(kDatPath, Post(kMe, "立てた") + Post("名無し", "関係ない"));
  Store("テストスレ");
  Visit();  // the first reading: old news, no alert
  EXPECT_EQ(window.TakeMainLog(), "");
  bbs.AppendBody(kDatPath, Post("名無し", hostile));
  Visit();
  EXPECT_EQ(window.TakeMainLog(), "【テストスレ】の3番で、マスターにレスが来てるよ！\r\n");
  const std::string got = CommandOutput("reply", 3);
  const std::string text = platform::Utf8FromSjis("\"$(touch pwned)\" `touch pwned2` 'q' >>1\n二行目");
  EXPECT_EQ(got, std::string("== KIND\nreply\n== BOARD\n" + platform::Utf8FromSjis("テスト板") + "\n== TITLE\n" +
                             platform::Utf8FromSjis("テストスレ") + "\n== POST\n3\n== NAME\n" +
                             platform::Utf8FromSjis("名無し") + "\n== TEXT\n" + text + "\n== WORD\n\n== PAGE\n" +
                             platform::Utf8FromSjis("Save/テストスレ/index.html#n3") + "\n"));
  // The tray's balloon: what ピオ said, the post's text, and its place in the saved page.
  ASSERT_EQ(window.balloons.size(), 1u);
  EXPECT_EQ(window.balloons[0].headline, "【テストスレ】の3番で、マスターにレスが来てるよ！");
  EXPECT_EQ(window.balloons[0].text, "\"$(touch pwned)\" `touch pwned2` 'q' >>1\n二行目");
  EXPECT_EQ(window.balloons[0].page, "Save\\テストスレ\\index.html#n3");
  EXPECT_FALSE(test::ExistsNative("pwned"));
  EXPECT_FALSE(test::ExistsNative("pwned2"));

  bbs.AppendBody(kDatPath, Post("名無し", "ピオって何"));
  Visit();
  EXPECT_EQ(window.TakeMainLog(), "【テストスレ】の4番に「ピオ」って書いてあるよ。\r\n");
  bbs.SetBody(kDatPath, "", "text/plain", 404);
  Visit();
  EXPECT_EQ(window.TakeMainLog(), "【テストスレ】、落ちちゃった。。。\r\n");
  EXPECT_NE(CommandOutput("word", 4).find("== WORD\n" + platform::Utf8FromSjis("ピオ") + "\n"), std::string::npos);
  EXPECT_NE(CommandOutput("fallen", 0).find("== KIND\nfallen\n"), std::string::npos);

  const std::vector<std::string> lines = RecentAlertLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("\treply\tテストスレ\t3\t名無し\t\"$(touch pwned)\" `touch pwned2` 'q' >>1 二行目"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("\tword\tテストスレ\t4\t名無し\tピオ: ピオって何"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("\tfallen\tテストスレ\t0\t"), std::string::npos) << lines[2];
}

// The command runs on a thread of its own that may outlive the visit that raised the alert; a
// failure it ends with is handed to the patrol's helper of the same program.
TEST_F(AlertsTest, ACommandsFailureReachesThePatrolsHelperOfItsProgram) {
  test::KeepPosts();
  test::WriteNative("fails.sh", "#!/bin/sh\nsleep 0.2\nexit 3\n");
  ::chmod("fails.sh", 0755);
  FollowSettings settings = CurrentFollowSettings();
  settings.on_alert = scratch.path() + "/fails.sh";
  ASSERT_TRUE(StoreFollowSettings(settings));
  test::TakePosted();
  Alert alert;
  alert.kind = AlertKind::NearEnd;
  alert.title = "テストスレ";
  test::WiredThread([&] { RaiseAlert(alert); }).join();
  bool told = false;
  for (int i = 0; i < 1000 && !told; ++i) {
    for (const test::Posted& p : test::TakePosted())
      told |= p.worker == Worker::IzumiKonata && p.msg == TM_CONSOLE_CALL;
    if (!told) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(told);
}

TEST_F(AlertsTest, NothingWithTheAlertsOff) {
  ASSERT_TRUE(StoreFollowSettings(FollowSettings()));
  bbs.SetBody(kDatPath, Post(kMe, "立てた"));
  Store("テストスレ");
  Visit();
  bbs.AppendBody(kDatPath, Post("名無し", "&gt;&gt;1 ピオ"));
  Visit();
  bbs.SetBody(kDatPath, "", "text/plain", 404);
  Visit();
  EXPECT_EQ(window.TakeMainLog(), "");
  EXPECT_TRUE(RecentAlertLines().empty());
}

}  // namespace
}  // namespace pio
