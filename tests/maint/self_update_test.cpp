// The version check against the fake BBS, the offer on the main thread, and the three-start
// swap of the executables in a scratch folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "maint/maint_jobs.h"
#include "maint/self_update.h"
#include "maint/texts.h"
#include "platform/encoding.h"
#include "runtime/messages.h"
#include "support/fake_bbs.h"
#include "support/recording_ui.h"
#include "support/runtime_stand_in.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

namespace fs = std::filesystem;
namespace su = self_update;
using test::ExistsNative;
using test::ReadNative;
using test::WriteNative;

std::vector<std::string> g_started;
bool g_start_ok = true;
bool RecordStart(const std::string& path) {
  g_started.push_back(path);
  return g_start_ok;
}

// The 208-byte reply record.
std::string Reply(const std::string& tag, int version, const std::string& message, const std::string& url) {
  std::string r(su::kReplySize, '\0');
  r.replace(0, tag.size(), tag);
  r[4] = static_cast<char>(version & 0xFF);
  r[5] = static_cast<char>(version >> 8);
  r.replace(6, message.size(), message);
  r.replace(107, url.size(), url);
  return r;
}

std::set<std::string> ScratchFiles() { return test::NamesIn("."); }

class VersionCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PIO_UPDATE_URL", bbs.Url("/pio/").c_str(), 1);
    g_started.clear();
    g_start_ok = true;
    SetProgramStarter(RecordStart);
    test::TakeLog();
    // The main window's part: AM_VERSION_REPLY calls OfferUpdate while the sender waits.
    ui.on_send = [](unsigned msg, std::uintptr_t w, std::intptr_t l) -> std::intptr_t {
      if (msg == AM_VERSION_REPLY) OfferUpdate(static_cast<int>(w), reinterpret_cast<const char*>(l));
      return 0;
    };
  }
  void TearDown() override {
    SetProgramStarter(nullptr);
    ::unsetenv("PIO_UPDATE_URL");
  }
  bool ClosedMain() {
    for (const test::MainMessage& m : ui.Sent())
      if (m.msg == WM_CLOSE_MSG) return true;
    return false;
  }

  test::ScratchDir dir;
  test::RecordingUi ui;
  test::FakeBbs bbs;
};

TEST_F(VersionCheck, SameVersionNeedsNoUpdate) {
  bbs.SetBody("/pio/pio.up", Reply("PIO", 16, "hello", "http://example.jp/pio/"), "application/octet-stream");
  CheckVersion();
  EXPECT_EQ(test::TakeLog(), "バージョンアップ必要無し。\r\nダウンロードURL：\r\nhttp://example.jp/pio/\r\n");
  EXPECT_TRUE(ui.Boxes().empty());
  EXPECT_EQ(bbs.RequestCount("/pio/n.exe"), 0u);
  EXPECT_EQ(bbs.Requests().at(0).Header("User-Agent"), "Monazilla(MOSSKAPER_Pio/16)");
}

TEST_F(VersionCheck, NewerVersionDeclinedLeavesNothingOnDisk) {
  bbs.SetBody("/pio/pio.up", Reply("PIO", 17, "新しいピオです", "http://example.jp/"));
  bbs.SetBody("/pio/n.exe", "MZ new program");
  ui.Answer(ui::ID_OK);
  ui.Answer(ui::ID_NO);
  CheckVersion();
  std::vector<test::ShownBox> boxes = ui.Boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "新しいピオです");
  EXPECT_EQ(boxes[0].caption, "17");
  EXPECT_EQ(boxes[1].text, "新バージョンが利用できます。自動バージョンアップを実行しますか?");
  EXPECT_EQ(boxes[1].caption, "ピオ");
  EXPECT_EQ(boxes[1].type, ui::MB_YESNO_);
  EXPECT_EQ(test::TakeLog(),
            "新しいピオです"
            "ダウンロードURL：\r\nhttp://example.jp/\r\n");
  EXPECT_EQ(bbs.RequestCount("/pio/n.exe"), 0u);
  EXPECT_TRUE(ScratchFiles().empty());
  EXPECT_TRUE(g_started.empty());
  EXPECT_FALSE(ClosedMain());
}

TEST_F(VersionCheck, NewerVersionAcceptedIsDownloadedStartedAndTheWindowCloses) {
  const std::string exe = std::string("MZ\x90\0\x03\0", 6) + std::string(5000, 'x');
  bbs.SetBody("/pio/pio.up", Reply("PIO", 17, "msg", "url"));
  bbs.SetBody("/pio/n.exe", exe, "application/octet-stream");
  WriteNative("Pio_new.exe", std::string(9000, 'o'));  // an older download is overwritten whole
  ui.Answer(ui::ID_OK);
  ui.Answer(ui::ID_YES);
  ui.Answer(ui::ID_OK);
  CheckVersion();
  EXPECT_EQ(ReadNative("Pio_new.exe"), exe);
  std::vector<test::ShownBox> boxes = ui.Boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].text, FarewellLetterText());
  EXPECT_EQ(boxes[2].caption, "ピオ");
  EXPECT_EQ(g_started, (std::vector<std::string>{"Pio_new.exe"}));
  EXPECT_TRUE(ClosedMain());
}

TEST_F(VersionCheck, FailedDownloadKeepsTheProgramRunning) {
  bbs.SetBody("/pio/pio.up", Reply("PIO", 17, "msg", "url"));
  // No n.exe: the server's 404 page is no program.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ui.Answer(ui::ID_OK);
    ui.Answer(ui::ID_YES);
    CheckVersion();
    EXPECT_NE(test::TakeLog().find("ダウンロード失敗？\r\n"), std::string::npos);
    EXPECT_FALSE(ExistsNative("Pio_new.exe"));
    EXPECT_TRUE(g_started.empty());
    EXPECT_FALSE(ClosedMain());
    bbs.SetBody("/pio/n.exe", "", "application/octet-stream");  // then an empty body
  }
}

TEST_F(VersionCheck, ProgramThatCannotStartDoesNotCloseTheWindow) {
  g_start_ok = false;
  bbs.SetBody("/pio/pio.up", Reply("PIO", 17, "msg", "url"));
  bbs.SetBody("/pio/n.exe", "MZ program");
  ui.Answer(ui::ID_OK);
  ui.Answer(ui::ID_YES);
  CheckVersion();
  EXPECT_EQ(g_started.size(), 1u);
  EXPECT_FALSE(ClosedMain());
}

TEST_F(VersionCheck, OtherTagShowsTheWarningAndOffersNothing) {
  for (const std::string& body : {Reply("PIX", 99, "msg", "url"), std::string("<html>404</html>"), std::string()}) {
    bbs.SetBody("/pio/pio.up", body);
    CheckVersion();
  }
  std::vector<test::MainMessage> posted = ui.Posted();
  ASSERT_EQ(posted.size(), 3u);
  for (const test::MainMessage& m : posted) {
    EXPECT_EQ(m.msg, AM_MESSAGE_BOX);
    EXPECT_EQ(m.lparam, 48);
    EXPECT_EQ(m.text.rfind("データ取得失敗。\r\n", 0), 0u);
  }
  EXPECT_TRUE(ui.Sent().empty());
  EXPECT_TRUE(ui.Boxes().empty());
  EXPECT_EQ(test::TakeLog(), "");
}

TEST_F(VersionCheck, ShortReplyCountsAsPaddedWithZeros) {
  bbs.SetBody("/pio/pio.up", std::string("PIO\0\x11\0", 6));
  ui.Answer(ui::ID_OK);
  CheckVersion();
  ASSERT_EQ(ui.Boxes().size(), 2u);
  EXPECT_EQ(ui.Boxes()[0].caption, "17");
  EXPECT_EQ(ui.Boxes()[0].text, "");
}

TEST_F(VersionCheck, UnreachableServerEndsSilently) {
  ::setenv("PIO_UPDATE_URL", "http://127.0.0.1:1/pio/", 1);
  CheckVersion();
  EXPECT_TRUE(ui.Boxes().empty());
  EXPECT_TRUE(ui.Posted().empty());
  EXPECT_TRUE(ui.Sent().empty());
  EXPECT_EQ(test::TakeLog(), "");
}

class SelfUpdateSwap : public ::testing::Test {
 protected:
  void SetUp() override {
    g_started.clear();
    g_start_ok = true;
    SetProgramStarter(RecordStart);
  }
  void TearDown() override { SetProgramStarter(nullptr); }
  // The running executable as the platform reports it: the full path, Shift_JIS.
  std::string Running(const std::string& name) { return platform::SjisFromUtf8(dir.path()) + "/" + name; }
  int Closes() {
    int n = 0;
    for (const test::MainMessage& m : ui.Sent()) n += m.msg == WM_CLOSE_MSG;
    return n;
  }
  const std::string profile_native = platform::Utf8FromSjis(su::kProfileFile);

  test::ScratchDir dir;
  test::RecordingUi ui;
};

TEST_F(SelfUpdateSwap, ThreeStartsLeaveOnlyTheNewPioAndTheProfileText) {
  WriteNative("Pio.exe", "old version");
  WriteNative("Pio_new.exe", "new version");

  // 1. The new version, started as Pio_new.exe, moves the old one aside and starts it.
  FinishSelfUpdateAs(Running("Pio_new.exe"));
  EXPECT_EQ(g_started, (std::vector<std::string>{"Pio_old.exe"}));
  EXPECT_EQ(Closes(), 1);
  EXPECT_EQ(ScratchFiles(), (std::set<std::string>{"Pio_old.exe", "Pio_new.exe", profile_native}));
  EXPECT_TRUE(ReadNative(profile_native) == ProfileText());  // Shift_JIS, as the program keeps it

  // 2. The old version, started as Pio_old.exe, puts the new one in place and starts it.
  FinishSelfUpdateAs(Running("Pio_old.exe"));
  EXPECT_EQ(g_started.back(), "Pio.exe");
  EXPECT_EQ(Closes(), 2);
  EXPECT_EQ(ReadNative("Pio.exe"), "new version");

  // 3. The new Pio.exe removes the old one and runs normally.
  FinishSelfUpdateAs(Running("Pio.exe"));
  EXPECT_EQ(g_started.size(), 2u);
  EXPECT_EQ(Closes(), 2);
  EXPECT_EQ(ScratchFiles(), (std::set<std::string>{"Pio.exe", profile_native}));
  EXPECT_EQ(ReadNative("Pio.exe"), "new version");
}

TEST_F(SelfUpdateSwap, LeftoverOldExecutableDoesNotBlockTheSwap) {
  WriteNative("Pio.exe", "old version");
  WriteNative("Pio_new.exe", "new version");
  WriteNative("Pio_old.exe", "from an earlier update");
  FinishSelfUpdateAs(Running("Pio_new.exe"));
  EXPECT_EQ(ReadNative("Pio_old.exe"), "old version");
  EXPECT_FALSE(ExistsNative("Pio.exe"));
  EXPECT_EQ(Closes(), 1);
}

TEST_F(SelfUpdateSwap, PlainStartWithoutUpdateFilesChangesNothing) {
  WriteNative("Pio.exe", "program");
  FinishSelfUpdateAs(Running("Pio.exe"));
  EXPECT_EQ(ScratchFiles(), (std::set<std::string>{"Pio.exe"}));
  EXPECT_TRUE(g_started.empty());
  EXPECT_EQ(Closes(), 0);
}

}  // namespace
}  // namespace pio
