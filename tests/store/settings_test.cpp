#include "store/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/records.h"
#include "store/store_port.h"
#include "store/tracked_list.h"
#include "store/upgrade.h"
#include "support/runtime_stand_in.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDataFolders();
    ReplaceSettings(NewSettingsBlock());
    test::TakeLog();
  }
  void TearDown() override { ReplaceSettings(NewSettingsBlock()); }
  test::ScratchDir scratch_;
};

std::string Version16Block() {
  std::string b(420, '\0');
  b[0] = 16;
  return b;
}

TEST_F(SettingsTest, MissingFileKeepsDefaultsAndSaveCreatesThem) {
  EXPECT_EQ(LoadSettings(), SettingsLoad::Missing);
  EXPECT_EQ(test::TakeLog(), "設定ファイルが無いです\r\n");
  EXPECT_TRUE(SaveSettings());
  EXPECT_EQ(test::ReadNative("Cache/Setting.ini"), Version16Block());
}

TEST_F(SettingsTest, CurrentFileLoadsAsItIsAndSavesBackIdentically) {
  SettingsBlock b = NewSettingsBlock();
  b.ng_count = 7;
  b.love_call = true;
  b.handle = "名無し";
  b.trip = "abc";
  b.love_call_name = "名無し </b>◆abc <b>";
  b.archive_folder = "D:\\表\\old";
  b.write_raw_dat = true;
  b.download_unit = 2;
  test::WriteNative("Cache/Setting.ini", b.Bytes());

  EXPECT_EQ(LoadSettings(), SettingsLoad::Loaded);
  EXPECT_EQ(test::TakeLog(), "");
  EXPECT_EQ(Settings().Bytes(), b.Bytes());
  std::remove("Cache/Setting.ini");
  EXPECT_TRUE(SaveSettings());
  EXPECT_EQ(test::ReadNative("Cache/Setting.ini"), b.Bytes());
}

TEST_F(SettingsTest, NewerOrOddFilesAreStoredAsVersion16) {
  // A later version is read as current; a short file fills the beginning; stray bytes in
  // the reserved half of the version word are not kept.
  std::string file("\x11\x00\x05\x00\x09\x00\x00\x00\x01", 9);
  test::WriteNative("Cache/Setting.ini", file);
  EXPECT_EQ(LoadSettings(), SettingsLoad::Loaded);
  SettingsBlock b = Settings();
  EXPECT_EQ(b.Bytes().size(), 420u);
  EXPECT_EQ(b.ng_count, 9);
  EXPECT_TRUE(b.love_call);
  EXPECT_TRUE(SaveSettings());
  std::string saved = test::ReadNative("Cache/Setting.ini");
  ASSERT_EQ(saved.size(), 420u);
  EXPECT_EQ(saved.substr(0, 9), std::string("\x10\x00\x00\x00\x09\x00\x00\x00\x01", 9));
  EXPECT_EQ(saved.substr(9), std::string(411, '\0'));
}

TEST_F(SettingsTest, OldFileIsReportedAndStillKept) {
  std::string old(416, '\0');
  old[0] = 3;
  old[4] = 2;
  old.replace(9, 3, "hdl");
  test::WriteNative("Cache/Setting.ini", old);
  EXPECT_EQ(LoadSettings(), SettingsLoad::Old);
  // Should the conversion not run, a save keeps the user's fields rather than defaults.
  EXPECT_EQ(Settings().handle, "hdl");
  EXPECT_EQ(Settings().ng_count, 2);
  EXPECT_EQ(Settings().version, 16);
}

TEST_F(SettingsTest, ChangesAreSeenWholeByOtherThreads) {
  ChangeSettings([](SettingsBlock& b) { b.handle = "コテ"; });
  EXPECT_EQ(Settings().handle, "コテ");
  // A replacement of the wrong size or version is normalised.
  ReplaceSettings(SettingsBlock::Parse(std::string(10, '\0')));
  EXPECT_EQ(Settings().Bytes().size(), 420u);
  EXPECT_EQ(Settings().version, 16);
}

// A change goes through the typed fields: the bytes the program never reads stay as loaded,
// and the next snapshot shows a text as the block keeps it.
TEST_F(SettingsTest, AChangeKeepsTheOtherBytesAndShowsTheTextAsStored) {
  std::string file = Version16Block();
  file.replace(9, 6, std::string("ab\0old", 6));  // a handle with bytes after its NUL
  file[418] = 'z';                                // in the unused end of the block
  test::WriteNative("Cache/Setting.ini", file);
  ASSERT_EQ(LoadSettings(), SettingsLoad::Loaded);
  ChangeSettings([](SettingsBlock& b) {
    b.ng_count = 5;
    b.archive_folder = std::string(199, 'd') + "表";
  });
  EXPECT_EQ(Settings().archive_folder, std::string(199, 'd'));
  EXPECT_TRUE(SaveSettings());
  std::string want = file;
  want[4] = 5;
  want.replace(214, 199, std::string(199, 'd'));
  EXPECT_EQ(test::ReadNative("Cache/Setting.ini"), want);
}

// --- upgrade of the files of older versions ---

std::string OldSettings(std::uint8_t version) {
  std::string s(416, '\0');
  s[0] = static_cast<char>(version);
  s[4] = 3;  // NG count
  s[8] = 1;  // love call on
  s.replace(9, 4, "koTe");
  s.replace(60, 4, "trip");
  s.replace(111, 20, "koTe </b>◆trip <b>");
  s.replace(214, 5, "junk!");  // old bytes where the archive folder now lives
  return s;
}

std::string OldTracked() {
  std::string h(492, '\0');
  h[0] = static_cast<char>(492 & 0xFF);
  h[1] = static_cast<char>(492 >> 8);
  h.replace(4, 21, "20090105070305042.ita");
  h.replace(27, 10, "http://t/x");
  h.replace(128, 10, "http://d/x");
  h[229] = 2;  // id_mode
  h.replace(230, 5, "title");
  h.replace(331, 4, "板名");
  h[382] = 12;  // res_count
  h[384] = 6;   // body_length
  h[388] = 1;   // stop_flag
  h[389] = 2;   // origin
  h.replace(390, 6, "folder");
  return h + "<body>" + std::string("\0garbage", 8);
}

std::string NewTrackedOf() {
  std::string h(504, '\0');
  h[0] = static_cast<char>(504 & 0xFF);
  h[1] = static_cast<char>(504 >> 8);
  h.replace(4, 21, "20090105070305042.ita");
  h.replace(27, 10, "http://t/x");
  h.replace(128, 10, "http://d/x");
  h[240] = 2;
  h.replace(241, 5, "title");
  h.replace(342, 4, "板名");
  h[394] = 12;
  h[396] = 6;
  h[400] = 1;
  h[401] = 2;
  h.replace(402, 6, "folder");
  return h + "<body>";
}

std::string OldBoard() {
  std::string r(204, '\0');
  r[4] = 0x2A;
  r.replace(8, 11, "http://b/x/");
  r.replace(59, 22, "http://b/x/subject.txt");
  r.replace(120, 2, "板");
  r.replace(171, 32, "12345678901234567890123456789あb");  // 32 bytes: longer than keyword 1
  return r;
}

std::vector<std::string> g_reasons;
void NoteReason(const std::string& what, const std::string& reason) { g_reasons.push_back(what + ": " + reason); }

// The settings and the tracked list are saved again every few minutes: a save that cannot be
// written is told once, with the reason, and again only after one has worked. The main log
// hears nothing of it.
TEST_F(SettingsTest, AFailedSaveIsToldOncePerRunOfFailures) {
  struct Case {
    const char* file;
    bool (*save)();
  };
  const Case cases[] = {{"Setting.ini", SaveSettings}, {"AllUrl.txt", SaveTrackedList}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = std::string("Cache/") + c.file;
    const std::string told = std::string(c.file) + " 保存失敗: replace Cache\\" + c.file + ": Is a directory";
    g_reasons.clear();
    StorePort port;
    port.failure_reason = NoteReason;
    std::optional<StorePortScope> noted;
    noted.emplace(&port);
    // A folder where the file goes: the write is refused, also to root.
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(c.save());
    EXPECT_EQ(g_reasons, std::vector<std::string>{told});
    ASSERT_EQ(::rmdir(path.c_str()), 0);
    EXPECT_TRUE(c.save());
    EXPECT_TRUE(c.save());
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
    EXPECT_FALSE(c.save());
    EXPECT_FALSE(c.save());
    EXPECT_EQ(g_reasons, (std::vector<std::string>{told, told}));
    ASSERT_EQ(::rmdir(path.c_str()), 0);
    EXPECT_TRUE(c.save());  // the streak ends for the next case's process state too
    noted.reset();
    EXPECT_EQ(test::TakeLog(), "");
  }
}

class UpgradeTest : public SettingsTest {
 protected:
  void Place(std::uint8_t version) {
    test::WriteNative("Cache/Setting.ini", OldSettings(version));
    test::WriteNative("Cache/20090105070305042.cch", OldTracked());
    test::WriteNative("Cache/20090105070305042.ita", OldBoard());
  }
  void ExpectSettingsConverted() {
    std::string s = test::ReadNative("Cache/Setting.ini");
    ASSERT_EQ(s.size(), 420u);
    std::string want = OldSettings(16).substr(0, 213) + std::string(207, '\0');
    want[0] = 16;
    EXPECT_EQ(s, want);
  }
  void ExpectBoardConverted() {
    std::string r = test::ReadNative("Cache/20090105070305042.ita");
    std::string want(360, '\0');
    want[0] = 16;
    want[4] = 0x2A;
    want.replace(8, 11, "http://b/x/");
    want.replace(59, 22, "http://b/x/subject.txt");
    want.replace(120, 2, "板");
    want.replace(171, 29, "12345678901234567890123456789");  // cut before "あ"; keyword 2 stays empty
    EXPECT_EQ(r, want);
  }
};

TEST_F(UpgradeTest, Version0ConvertsRecordsSettingsAndBoards) {
  Place(0);
  EXPECT_EQ(LoadSettings(), SettingsLoad::Old);
  UpgradeStore();
  EXPECT_EQ(test::ReadNative("Cache/20090105070305042.cch"), NewTrackedOf());
  ExpectSettingsConverted();
  ExpectBoardConverted();
  EXPECT_EQ(LoadSettings(), SettingsLoad::Loaded);
  EXPECT_EQ(Settings().handle, "koTe");
  EXPECT_EQ(Settings().love_call_name, "koTe </b>◆trip <b>");
  EXPECT_EQ(Settings().ng_count, 3);
  EXPECT_EQ(Settings().archive_folder, "");

  // Run again (an upgrade interrupted and repeated): converted files stay as they are.
  test::WriteNative("Cache/Setting.ini", OldSettings(0));
  UpgradeStore();
  EXPECT_EQ(test::ReadNative("Cache/20090105070305042.cch"), NewTrackedOf());
  ExpectBoardConverted();
}

// What Setting.ini's version was each time the upgrade logged a line (it logs while it
// converts board records).
std::vector<int> g_versions_seen;
void NoteSettingsVersion(const std::string& text) {
  std::string s = test::ReadNative("Cache/Setting.ini");
  g_versions_seen.push_back(s.empty() ? -1 : static_cast<unsigned char>(s[0]));
  AppendLog(text);
}

// A kill while the board records are converted must leave a file that starts the upgrade
// again, so Setting.ini says 16 only once every record is done; a keyword cut to fit the
// new field is reported, naming the board and the keyword as kept.
TEST_F(UpgradeTest, SettingsAreMarkedCurrentOnlyAfterEveryBoardAndACutKeywordIsReported) {
  for (std::uint8_t version : {0, 3, 4}) {
    SCOPED_TRACE(static_cast<int>(version));
    Place(version);
    test::WriteNative("Cache/20090105070305043.ita", OldBoard());
    g_versions_seen.clear();
    StorePort port;
    port.log = NoteSettingsVersion;
    {
      StorePortScope noted(&port);
      UpgradeStore();
    }
    EXPECT_EQ(g_versions_seen, (std::vector<int>{version, version}));
    const std::string line =
        "マスター、【板】の板のキーワードが長すぎたから「12345678901234567890123456789」までにしたよ。確かめてね。\r\n";
    EXPECT_EQ(test::TakeLog(), line + line);
    ExpectBoardConverted();
    EXPECT_EQ(test::ReadNative("Cache/Setting.ini")[0], 16);
    EXPECT_EQ(LoadSettings(), SettingsLoad::Loaded);
  }
}

TEST_F(UpgradeTest, AKeywordThatFitsIsConvertedWithoutAWord) {
  Place(4);
  std::string board = OldBoard();
  board.replace(171, 33, std::string("ピオ") + std::string(29, '\0'));
  test::WriteNative("Cache/20090105070305042.ita", board);
  UpgradeStore();
  EXPECT_EQ(test::TakeLog(), "");
  FixedRecord converted(360, test::ReadNative("Cache/20090105070305042.ita"));
  EXPECT_EQ(converted.Text(board_record::keywords[0]), "ピオ");
}

TEST_F(UpgradeTest, Version3ConvertsSettingsAndBoardsOnly) {
  Place(3);
  UpgradeStore();
  EXPECT_EQ(test::ReadNative("Cache/20090105070305042.cch"), OldTracked());
  ExpectSettingsConverted();
  ExpectBoardConverted();
}

TEST_F(UpgradeTest, ConvertedSettingsStringsKeepNoOldLeftovers) {
  // The old program copied a shorter handle over a longer one in place, so bytes of the
  // earlier value can follow the NUL; the converted fields hold the strings and zeros only.
  std::string old = OldSettings(2);
  old.replace(13, 1, std::string(1, '\0'));
  old.replace(14, 6, "stale!");
  old.replace(64, 1, std::string(1, '\0'));
  old.replace(65, 4, "old!");
  old.replace(131, 1, std::string(1, '\0'));
  old.replace(132, 3, "abc");
  test::WriteNative("Cache/Setting.ini", old);
  UpgradeStore();
  ExpectSettingsConverted();
}

TEST_F(UpgradeTest, Version4ConvertsBoardsOnly) {
  Place(4);
  UpgradeStore();
  EXPECT_EQ(test::ReadNative("Cache/20090105070305042.cch"), OldTracked());
  ExpectBoardConverted();
  // The settings keep their bytes and are marked current, so the next load takes them.
  std::string s = test::ReadNative("Cache/Setting.ini");
  ASSERT_EQ(s.size(), 420u);
  EXPECT_EQ(s[0], 16);
  EXPECT_EQ(s.substr(4, 410), OldSettings(4).substr(4, 410));
  EXPECT_EQ(LoadSettings(), SettingsLoad::Loaded);
}

TEST_F(UpgradeTest, Version5ConvertsNothing) {
  Place(5);
  UpgradeStore();
  EXPECT_EQ(test::ReadNative("Cache/20090105070305042.cch"), OldTracked());
  EXPECT_EQ(test::ReadNative("Cache/20090105070305042.ita"), OldBoard());
  EXPECT_EQ(LoadSettings(), SettingsLoad::Loaded);
  EXPECT_EQ(Settings().handle, "koTe");
}

TEST_F(UpgradeTest, CurrentBoardRecordsAreLeftAlone) {
  Place(4);
  FixedRecord current(360);
  current.SetText(board_record::board_title, "new");
  current.SetText(board_record::keywords[1], "k2");
  test::WriteNative("Cache/20100101000000000.ita", current.bytes());
  UpgradeStore();
  EXPECT_EQ(test::ReadNative("Cache/20100101000000000.ita"), current.bytes());
}

}  // namespace
}  // namespace pio
