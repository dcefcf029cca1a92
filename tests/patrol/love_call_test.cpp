/*
 * Checks how a master's post to a watched thread is read as a command and answered. ParseLoveCall
 * takes a post's mail field and body and returns a LOVE_CALL_ code; for SURE it also registers the
 * named thread. CheckLoveCall first requires the post's name to match the configured signature
 * while the option is on. It then writes a header and one answer line to the main log and beeps
 * once. The fixture resets the settings and the tracked list around each test, and it drains the
 * log and the commander's queue so each test sees only its own output.
 */
#include "patrol/love_call.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "patrol_fixture.h"
#include "platform/fs.h"
#include "runtime/messages.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "store/tracked_list.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

// A name as the BBS writes a trip, with the closing and opening bold tags around it; SetUp stores
// this exact text as love_call_name.
const std::string kSignature = "マスター </b>◆Pio.Trip <b>";

// Counts Beep calls, so a test can tell how many posts were answered.
struct BeepingWindow : test::WindowModel {
  int beeps = 0;
  void Beep() override { ++beeps; }
};

class LoveCallTest : public ::testing::Test {
 protected:
  // Order matters: the folders and an empty tracked list come first, then fresh settings, then the
  // option switched on with the signature. TakeLog drains anything setup wrote.
  void SetUp() override {
    CreateDataFolders();
    SetTrackedListText("");
    ReplaceSettings(NewSettingsBlock());
    ChangeSettings([](SettingsBlock& b) {
      b.love_call = true;
      b.love_call_name = kSignature;
    });
    TakeLog();
  }
  // The settings and the tracked list are shared stores, so both are emptied again and the next
  // test does not inherit them.
  void TearDown() override {
    ReplaceSettings(NewSettingsBlock());
    SetTrackedListText("");
  }
  std::string TakeLog() { return window.TakeMainLog(); }
  // The fake BBS's read.cgi address for a thread key on board "board".
  std::string ThreadUrl(const std::string& key) { return bbs.Url("/test/read.cgi/board/" + key + "/"); }

  // Declared first, so it is constructed before and destroyed after the other members.
  test::ScratchDir scratch;
  test::FakeBbs bbs;
  BeepingWindow window;
  // Its constructor drains posted messages, so Take returns only those sent during this test.
  test::CommanderInbox commander;
};

// The cases expect the mail to be exactly "sage", with no trailing space. The phrase must match
// with its case, and only uppercase commands count. SKIP wins even over a CLOSE written before the
// phrase. A SURE address must be a read.cgi address ending in a slash.
TEST_F(LoveCallTest, ReadsTheCommandOfAMasterPost) {
  struct Case {
    const char* mail;
    const char* body;
    int want;
  } cases[] = {
      {"sage", " T Jzkk Yrz. SURE http://h/test/read.cgi/b/1/ SKIP ", LOVE_CALL_SKIP},  // SKIP wins
      {"sage", " CLOSE T Jzkk Yrz. SKIP ", LOVE_CALL_SKIP},
      {"sage", " T Jzkk Yrz.<br>CLOSE ", LOVE_CALL_CLOSE},
      {"sage", " T Jzkk Yrz. SURE http://h/test/read.cgi/b/123 ", LOVE_CALL_BAD_URL},   // no final slash
      {"sage", " T Jzkk Yrz. SURE http://h/a/b/c/d/e/ ", LOVE_CALL_BAD_URL},            // not read.cgi
      {"sage", " T Jzkk Yrz. SURE http://h/test/read.cgi/b/1/x/ ", LOVE_CALL_BAD_URL},  // 8 slashes
      {"sage", " T Jzkk Yrz. SURE", LOVE_CALL_BAD_URL},                                 // nothing after it
      {"sage", " T Jzkk Yrz. SURE ", LOVE_CALL_BAD_URL},
      {"age", " T Jzkk Yrz. SKIP ", LOVE_CALL_NOT_SAGE},
      {"", " T Jzkk Yrz. SKIP ", LOVE_CALL_NOT_SAGE},
      {"sage ", " T Jzkk Yrz. SKIP ", LOVE_CALL_NOT_SAGE},
      {"sage", " SKIP ", LOVE_CALL_NO_PHRASE},
      {"sage", " t jzkk yrz. SKIP ", LOVE_CALL_NO_PHRASE},
      {"sage", " T Jzkk Yrz. skip close sure ", LOVE_CALL_NO_COMMAND},
      {"sage", " T Jzkk Yrz. ", LOVE_CALL_NO_COMMAND},
  };
  // Parsing alone, with no SURE accepted, must neither fetch anything nor touch the tracked list.
  for (const Case& c : cases) EXPECT_EQ(ParseLoveCall(c.mail, c.body), c.want) << c.mail << "|" << c.body;
  EXPECT_EQ(bbs.RequestCount(), 0u);
  EXPECT_EQ(TrackedListText(), "");
}

// The address ends at the following <br>. Registering fetches post 1 of the thread, stores the
// address, writes one .cch and one .sure file to Cache, and posts TM_REFRESH_LIST to the
// commander.
TEST_F(LoveCallTest, SureWithAFullAddressBeforeALineBreakRegistersTheThread) {
  bbs.SetBody("/test/read.cgi/board/555/1", "<html><title>次スレ</title></html>", "text/html");
  const std::string url = ThreadUrl("555");

  EXPECT_EQ(ParseLoveCall("sage", " T Jzkk Yrz. <br> SURE " + url + "<br> よろしく "), LOVE_CALL_SURE);
  EXPECT_EQ(TrackedListText(), url);
  EXPECT_EQ(platform::ListFilesWithSuffix("Cache", ".cch").size(), 1u);
  EXPECT_EQ(platform::ListFilesWithSuffix("Cache", ".sure").size(), 1u);
  std::vector<unsigned> posted = commander.Take();
  EXPECT_NE(std::find(posted.begin(), posted.end(), TM_REFRESH_LIST), posted.end());

  // The same address again is already tracked.
  EXPECT_EQ(ParseLoveCall("sage", " T Jzkk Yrz. SURE " + url + " "), LOVE_CALL_BAD_URL);
  // A rejected second SURE adds no cache file.
  EXPECT_EQ(platform::ListFilesWithSuffix("Cache", ".cch").size(), 1u);
}

// Only answered posts log a header naming the thread's title.
TEST_F(LoveCallTest, OnlyTheMastersSignedPostsAreTestedAndAnswered) {
  EXPECT_EQ(CheckLoveCall("ピオのスレ", kSignature, "sage", " T Jzkk Yrz. SKIP "), LOVE_CALL_SKIP);
  EXPECT_EQ(TakeLog(), "【ピオのスレ】で、マスターの書き込み見つけました♪\r\n　スキップ指示ですね。\r\n");
  EXPECT_EQ(window.beeps, 1);

  struct Answer {
    const char* mail;
    const char* body;
    const char* line;
  } answers[] = {
      {"sage", " T Jzkk Yrz. CLOSE ", "----終了----\r\n"},
      {"age", " T Jzkk Yrz. CLOSE ", "　申し訳無いですがマスター、sageてないと働けないです。。。\r\n"},
      {"sage", " CLOSE ", "　ピオへのラブコールじゃ無かったのね。\r\n"},
      {"sage", " T Jzkk Yrz. ", "　あの、マスター？　ピオは何をすればいいの？\r\n"},
      {"sage", " T Jzkk Yrz. SURE http://h/x ", "　URLが変ですよ。または、既に追跡中かもです。\r\n"},
  };
  for (const Answer& a : answers) {
    CheckLoveCall("t", kSignature, a.mail, a.body);
    EXPECT_EQ(TakeLog(), std::string("【t】で、マスターの書き込み見つけました♪\r\n") + a.line);
  }

  // Another trip, a plain name, the option off, or no signature at all: not tested, not a word.
  const std::string other_trip = "マスター </b>◆Other.Trp <b>";
  EXPECT_EQ(CheckLoveCall("t", other_trip, "sage", " T Jzkk Yrz. CLOSE "), LOVE_CALL_NONE);
  EXPECT_EQ(CheckLoveCall("t", "マスター", "sage", " T Jzkk Yrz. CLOSE "), LOVE_CALL_NONE);
  ChangeSettings([](SettingsBlock& b) { b.love_call = false; });
  EXPECT_EQ(CheckLoveCall("t", kSignature, "sage", " T Jzkk Yrz. CLOSE "), LOVE_CALL_NONE);
  ChangeSettings([](SettingsBlock& b) {
    b.love_call = true;
    b.love_call_name = "";
  });
  EXPECT_EQ(CheckLoveCall("t", "", "sage", " T Jzkk Yrz. CLOSE "), LOVE_CALL_NONE);
  EXPECT_EQ(TakeLog(), "");
  // One beep for the first SKIP and one for each of the five answers; the four unmatched calls add
  // none.
  EXPECT_EQ(window.beeps, 1 + 5);
}

}  // namespace
}  // namespace pio
