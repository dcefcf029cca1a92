// The version check between the commander and the main window: a reply is handed to the main
// thread, whose offer shows its boxes there and closes the window once the new program runs;
// an answer that is no reply warns without waiting.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "app/commander.h"
#include "app/shell.h"
#include "maint/self_update.h"
#include "runtime/messages.h"
#include "support/fake_bbs.h"
#include "support/recording_ui.h"
#include "support/runtime_stand_in.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

// A program starter that always reports success, so an accepted update goes on to close the window
// without starting anything.
bool StartsFine(const std::string&) { return true; }
constexpr ProgramStarter kStartsFine = &StartsFine;

// The 208-byte reply record.
std::string Reply(int version, const std::string& message, const std::string& url) {
  // The record starts as kReplySize zero bytes: "PIO" goes at 0 to 2, byte 3 stays zero, the
  // version takes bytes 4 and 5, the message starts at 6 and the URL at 107.
  std::string r(self_update::kReplySize, '\0');
  r.replace(0, 3, "PIO");
  // Low byte first, so version 17 gives r[4] = 17 and r[5] = 0.
  r[4] = static_cast<char>(version & 0xFF);
  r[5] = static_cast<char>(version >> 8);
  r.replace(6, message.size(), message);
  r.replace(107, url.size(), url);
  return r;
}

class VersionHandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PIO_UPDATE_URL", bbs.Url("/pio/").c_str(), 1);
    // Drains any log text left from earlier, so the checks on TakeLog below see only this test's
    // lines.
    test::TakeLog();
    // The main window's procedure: the offer runs on it while the commander waits.
    ui.on_send = [](unsigned msg, std::uintptr_t w, std::intptr_t l) -> std::intptr_t {
      // Only the version reply runs the main window's handler, which puts the offer's boxes on the
      // main thread; every other sent message gets 0.
      return msg == AM_VERSION_REPLY ? HandleMainMessage(msg, w, l) : 0;
    };
  }
  void TearDown() override { ::unsetenv("PIO_UPDATE_URL"); }
  // Each call builds its own Commander and hands it one TM_VERSION_CHECK, and Handle must report
  // that it took the message.
  void Check() {
    Commander commander;
    ThreadMessage m;
    m.msg = TM_VERSION_CHECK;
    EXPECT_TRUE(commander.Handle(m));
  }

  test::ScratchDir dir;
  // kStartsFine is the starter the update path is given in this fixture.
  ProgramStarterScope starter{&kStartsFine};
  test::RecordingUi ui;
  test::FakeBbs bbs;
};

TEST_F(VersionHandOver, AcceptedUpdateShowsItsBoxesOnTheMainWindowAndClosesIt) {
  // A reply with version 17; its message becomes the first box's text and its version that box's
  // caption.
  bbs.SetBody("/pio/pio.up", Reply(17, "新しいピオです", "http://example.jp/"));
  bbs.SetBody("/pio/n.exe", "MZ new program", "application/octet-stream");
  // The queued answers are taken by the boxes in the order they show: OK for the message, YES for
  // the offer, OK for the box after it.
  ui.Answer(ui::ID_OK);
  ui.Answer(ui::ID_YES);
  ui.Answer(ui::ID_OK);
  Check();
  std::vector<test::ShownBox> boxes = ui.Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "新しいピオです");
  EXPECT_EQ(boxes[0].caption, "17");
  EXPECT_EQ(boxes[0].type, ui::MB_OK_);
  EXPECT_EQ(boxes[1].caption, "ピオ");
  EXPECT_EQ(boxes[1].type, ui::MB_YESNO_);
  EXPECT_EQ(boxes[2].type, ui::MB_OK_);
  // The reply is sent to the main window and the close is posted after it, once the new program
  // has been started.
  EXPECT_EQ(ui.MainMessages(), (std::vector<unsigned>{AM_VERSION_REPLY, WM_CLOSE_MSG}));
  // The log gets the reply's message followed by the download URL line, each piece ending in CRLF
  // as written.
  EXPECT_EQ(test::TakeLog(), "新しいピオですダウンロードURL：\r\nhttp://example.jp/\r\n");
}

TEST_F(VersionHandOver, DeclinedUpdateLeavesTheWindowOpen) {
  bbs.SetBody("/pio/pio.up", Reply(17, "msg", "url"));
  ui.Answer(ui::ID_OK);
  // With NO the offer ends after its second box, so no third box shows and no close is posted.
  ui.Answer(ui::ID_NO);
  Check();
  EXPECT_EQ(ui.Boxes().size(), 2u);
  EXPECT_EQ(ui.MainMessages(), (std::vector<unsigned>{AM_VERSION_REPLY}));
}

TEST_F(VersionHandOver, AnswerThatIsNoReplyPostsTheWarning) {
  // A wrong tag, an HTML page and an empty body all fail as a reply, and each posts its own
  // warning.
  for (const std::string& body : {std::string("PIX"), std::string("<html>404</html>"), std::string()}) {
    bbs.SetBody("/pio/pio.up", body);
    Check();
  }
  std::vector<test::MainMessage> posted = ui.Posted();
  ASSERT_EQ(posted.size(), 3u);
  for (const test::MainMessage& m : posted) {
    EXPECT_EQ(m.msg, AM_MESSAGE_BOX);
    // 48 is the lparam each posted warning box must carry.
    EXPECT_EQ(m.lparam, 48);
    EXPECT_EQ(m.text, "データ取得失敗。\r\n作者さん、もしかしてもう更新する気が無いのかも…？");
  }
  // Nothing is sent, so the commander never waits on the main window for a reply that is not
  // there.
  EXPECT_TRUE(ui.Sent().empty());
  EXPECT_TRUE(ui.Boxes().empty());
  EXPECT_EQ(test::TakeLog(), "");
}

TEST_F(VersionHandOver, UnreachableServerShowsNothing) {
  ::setenv("PIO_UPDATE_URL", "http://127.0.0.1:1/pio/", 1);
  Check();
  EXPECT_TRUE(ui.MainMessages().empty());
  EXPECT_TRUE(ui.Boxes().empty());
}

}  // namespace
}  // namespace pio
