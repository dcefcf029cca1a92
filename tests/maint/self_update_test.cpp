// The version check against the fake BBS, the offer to the user, and the three-start swap of
// the executables in a scratch folder.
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
#include "support/fake_bbs.h"
#include "support/recording_status.h"
#include "support/runtime_stand_in.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

namespace fs = std::filesystem;
namespace su = self_update;
using test::ExistsNative;
using test::ReadNative;
using test::WriteNative;

// Every path the updater asks to start, in order. Globals outlive a single test, so both fixtures
// clear them in SetUp.
std::vector<std::string> g_started;
// What each recorded start reports back; false makes the start count as failed.
bool g_start_ok = true;
bool RecordStart(const std::string& path) {
  g_started.push_back(path);
  return g_start_ok;
}
// A pointer with static storage, whose address each fixture passes to ProgramStarterScope so that
// starts land in RecordStart.
constexpr ProgramStarter kRecordStart = &RecordStart;

// The 208-byte reply record.
std::string Reply(const std::string& tag, int version, const std::string& message, const std::string& url) {
  // Fields by offset: the tag from 0, the version as two little-endian bytes at 4 and 5 (17 gives
  // 0x11 then 0x00), the message from 6 and the URL from 107; every other byte stays NUL.
  std::string r(su::kReplySize, '\0');
  r.replace(0, tag.size(), tag);
  r[4] = static_cast<char>(version & 0xFF);
  r[5] = static_cast<char>(version >> 8);
  r.replace(6, message.size(), message);
  r.replace(107, url.size(), url);
  return r;
}

// Names in the current folder, which the tests use to show what an update leaves on disk.
std::set<std::string> ScratchFiles() { return test::NamesIn("."); }

class VersionCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("PIO_UPDATE_URL", bbs.Url("/pio/").c_str(), 1);
    g_started.clear();
    g_start_ok = true;
    // Drains the log so each test sees only its own lines.
    test::TakeLog();
  }
  void TearDown() override { ::unsetenv("PIO_UPDATE_URL"); }
  // The check, then the offer of what it got, as the commander and the main thread take turns.
  VersionReply CheckThenOffer() {
    VersionReply reply = CheckVersion();
    // Only a parsed reply goes on to the offer; NotAReply and Unreached return with nothing told
    // or logged.
    if (reply.kind != VersionReply::Kind::Reply) return reply;
    // In the tests below, closes comes back true only when the new program was downloaded and its
    // start succeeded.
    closes = OfferUpdate(reply.version, reply.message, user);
    LogDownloadUrl(reply);
    return reply;
  }

  test::ScratchDir dir;
  ProgramStarterScope starter{&kRecordStart};
  test::RecordingStatus user;
  test::FakeBbs bbs;
  bool closes = false;
};

// The running version is 16, as the User-Agent shows, so a reply of 16 offers nothing and n.exe is
// never fetched.
TEST_F(VersionCheck, SameVersionNeedsNoUpdate) {
  bbs.SetBody("/pio/pio.up", Reply("PIO", 16, "hello", "http://example.jp/pio/"), "application/octet-stream");
  VersionReply reply = CheckThenOffer();
  EXPECT_EQ(reply.kind, VersionReply::Kind::Reply);
  EXPECT_EQ(reply.version, 16);
  EXPECT_EQ(reply.message, "hello");
  EXPECT_EQ(test::TakeLog(), "バージョンアップ必要無し。\r\nダウンロードURL：\r\nhttp://example.jp/pio/\r\n");
  EXPECT_TRUE(user.Told().empty());
  EXPECT_TRUE(user.Asked().empty());
  EXPECT_FALSE(closes);
  EXPECT_EQ(bbs.RequestCount("/pio/n.exe"), 0u);
  EXPECT_EQ(bbs.Requests().at(0).Header("User-Agent"), "Monazilla(MOSSKAPER_Pio/16)");
}

TEST_F(VersionCheck, NewerVersionDeclinedLeavesNothingOnDisk) {
  // On a decline, the message is told with the version as its title and then the question is
  // asked; the log holds the message with no line break before the URL.
  bbs.SetBody("/pio/pio.up", Reply("PIO", 17, "新しいピオです", "http://example.jp/"));
  bbs.SetBody("/pio/n.exe", "MZ new program");
  user.Answer(false);
  CheckThenOffer();
  std::vector<Notice> told = user.Told(), asked = user.Asked();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].text, "新しいピオです");
  EXPECT_EQ(told[0].title, "17");
  EXPECT_FALSE(told[0].warning);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, "新バージョンが利用できます。自動バージョンアップを実行しますか?");
  EXPECT_EQ(asked[0].title, "ピオ");
  EXPECT_EQ(test::TakeLog(),
            "新しいピオです"
            "ダウンロードURL：\r\nhttp://example.jp/\r\n");
  EXPECT_EQ(bbs.RequestCount("/pio/n.exe"), 0u);
  EXPECT_TRUE(ScratchFiles().empty());
  EXPECT_TRUE(g_started.empty());
  EXPECT_FALSE(closes);
}

TEST_F(VersionCheck, NewerVersionAcceptedIsDownloadedStartedAndTheProgramCloses) {
  // A few header bytes and 5000 more. The 9000-byte older Pio_new.exe must be replaced whole, with
  // no tail of it left.
  const std::string exe = std::string("MZ\x90\0\x03\0", 6) + std::string(5000, 'x');
  bbs.SetBody("/pio/pio.up", Reply("PIO", 17, "msg", "url"));
  bbs.SetBody("/pio/n.exe", exe, "application/octet-stream");
  WriteNative("Pio_new.exe", std::string(9000, 'o'));  // an older download is overwritten whole
  user.Answer(true);
  CheckThenOffer();
  EXPECT_EQ(ReadNative("Pio_new.exe"), exe);
  std::vector<Notice> told = user.Told();
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1].text, FarewellLetterText());
  EXPECT_EQ(told[1].title, "ピオ");
  // The downloaded file is started, the farewell letter is the second notice after the message,
  // and the program is to close.
  EXPECT_EQ(g_started, (std::vector<std::string>{"Pio_new.exe"}));
  EXPECT_TRUE(closes);
}

TEST_F(VersionCheck, FailedDownloadKeepsTheProgramRunning) {
  bbs.SetBody("/pio/pio.up", Reply("PIO", 17, "msg", "url"));
  // No n.exe: the server's 404 page is no program.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    user.Answer(true);
    CheckThenOffer();
    EXPECT_NE(test::TakeLog().find("ダウンロード失敗？\r\n"), std::string::npos);
    EXPECT_FALSE(ExistsNative("Pio_new.exe"));
    EXPECT_TRUE(g_started.empty());
    EXPECT_FALSE(closes);
    bbs.SetBody("/pio/n.exe", "", "application/octet-stream");  // then an empty body
  }
}

TEST_F(VersionCheck, ProgramThatCannotStartDoesNotCloseTheProgram) {
  // The start is attempted once but reports failure, so the program stays open.
  g_start_ok = false;
  bbs.SetBody("/pio/pio.up", Reply("PIO", 17, "msg", "url"));
  bbs.SetBody("/pio/n.exe", "MZ program");
  user.Answer(true);
  CheckThenOffer();
  EXPECT_EQ(g_started.size(), 1u);
  EXPECT_FALSE(closes);
}

TEST_F(VersionCheck, OtherTagIsNoReplyAndOffersNothing) {
  // A wrong tag, a page that is no record, and an empty body all count as NotAReply, with nothing
  // told and nothing logged.
  for (const std::string& body : {Reply("PIX", 99, "msg", "url"), std::string("<html>404</html>"), std::string()}) {
    bbs.SetBody("/pio/pio.up", body);
    EXPECT_EQ(CheckThenOffer().kind, VersionReply::Kind::NotAReply);
  }
  EXPECT_EQ(std::string(kNoVersionReplyText).rfind("データ取得失敗。\r\n", 0), 0u);
  EXPECT_TRUE(user.Told().empty());
  EXPECT_EQ(test::TakeLog(), "");
}

TEST_F(VersionCheck, ShortReplyCountsAsPaddedWithZeros) {
  // Six bytes only: the version bytes 0x11 0x00 read as 17, and the missing message reads as
  // empty, so the offer still runs.
  bbs.SetBody("/pio/pio.up", std::string("PIO\0\x11\0", 6));
  CheckThenOffer();
  ASSERT_EQ(user.Told().size(), 1u);
  EXPECT_EQ(user.Told()[0].title, "17");
  EXPECT_EQ(user.Told()[0].text, "");
  EXPECT_EQ(user.Asked().size(), 1u);
}

TEST_F(VersionCheck, UnreachableServerEndsSilently) {
  ::setenv("PIO_UPDATE_URL", "http://127.0.0.1:1/pio/", 1);
  EXPECT_EQ(CheckThenOffer().kind, VersionReply::Kind::Unreached);
  EXPECT_TRUE(user.Told().empty());
  EXPECT_EQ(test::TakeLog(), "");
}

// No server is used here. Each test runs the swap as if started under a given executable name in
// the scratch folder, and counts the starts that ask to close.
class SelfUpdateSwap : public ::testing::Test {
 protected:
  void SetUp() override {
    g_started.clear();
    g_start_ok = true;
  }
  // The running executable as the platform reports it: the full path, Shift_JIS.
  std::string Running(const std::string& name) { return platform::SjisFromUtf8(dir.path()) + "/" + name; }
  // One start; counts it when it says to close.
  void Start(const std::string& name) { closes += FinishSelfUpdateAs(Running(name)) ? 1 : 0; }
  // kProfileFile is Shift_JIS; converting it to UTF-8 makes it match the names ScratchFiles and
  // ReadNative use.
  const std::string profile_native = platform::Utf8FromSjis(su::kProfileFile);

  test::ScratchDir dir;
  ProgramStarterScope starter{&kRecordStart};
  int closes = 0;
};

TEST_F(SelfUpdateSwap, ThreeStartsLeaveOnlyTheNewPioAndTheProfileText) {
  WriteNative("Pio.exe", "old version");
  WriteNative("Pio_new.exe", "new version");

  // 1. The new version, started as Pio_new.exe, moves the old one aside and starts it.
  Start("Pio_new.exe");
  // Step 1 renames Pio.exe to Pio_old.exe, writes the profile text and starts Pio_old.exe.
  EXPECT_EQ(g_started, (std::vector<std::string>{"Pio_old.exe"}));
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(ScratchFiles(), (std::set<std::string>{"Pio_old.exe", "Pio_new.exe", profile_native}));
  EXPECT_TRUE(ReadNative(profile_native) == ProfileText());  // Shift_JIS, as the program keeps it

  // 2. The old version, started as Pio_old.exe, puts the new one in place and starts it.
  Start("Pio_old.exe");
  // Step 2 leaves the new version's bytes in Pio.exe and starts it.
  EXPECT_EQ(g_started.back(), "Pio.exe");
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(ReadNative("Pio.exe"), "new version");

  // 3. The new Pio.exe removes the old one and runs normally.
  Start("Pio.exe");
  // Step 3 starts nothing and does not ask to close, and neither Pio_old.exe nor Pio_new.exe is
  // left.
  EXPECT_EQ(g_started.size(), 2u);
  EXPECT_EQ(closes, 2);
  EXPECT_EQ(ScratchFiles(), (std::set<std::string>{"Pio.exe", profile_native}));
  EXPECT_EQ(ReadNative("Pio.exe"), "new version");
}

// An earlier Pio_old.exe is replaced by the current Pio.exe, which is then gone from its own name.
TEST_F(SelfUpdateSwap, LeftoverOldExecutableDoesNotBlockTheSwap) {
  WriteNative("Pio.exe", "old version");
  WriteNative("Pio_new.exe", "new version");
  WriteNative("Pio_old.exe", "from an earlier update");
  Start("Pio_new.exe");
  EXPECT_EQ(ReadNative("Pio_old.exe"), "old version");
  EXPECT_FALSE(ExistsNative("Pio.exe"));
  EXPECT_EQ(closes, 1);
}

// Without Pio_new.exe or Pio_old.exe the start is a normal one: nothing starts, nothing closes and
// no profile file is written.
TEST_F(SelfUpdateSwap, PlainStartWithoutUpdateFilesChangesNothing) {
  WriteNative("Pio.exe", "program");
  Start("Pio.exe");
  EXPECT_EQ(ScratchFiles(), (std::set<std::string>{"Pio.exe"}));
  EXPECT_TRUE(g_started.empty());
  EXPECT_EQ(closes, 0);
}

}  // namespace
}  // namespace pio
