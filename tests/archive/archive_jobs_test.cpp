// The five archive operations on real Save\ trees in a scratch folder, with pages made by the
// program's own page writer: each run is a request to the job, as the commander hands it over.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archive/archive_jobs.h"
#include "archive/archive_paths.h"
#include "patrol/thread_page.h"
#include "platform/fs.h"
#include "store/data_file.h"
#include "store/records.h"
#include "store/settings.h"
#include "store/tracked_thread.h"
#include "support/recording_show.h"
#include "support/recording_status.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

namespace fs = std::filesystem;
using test::ExistsNative;
using test::WriteNative;

constexpr int kNoImg = -1;

// Save\<name> as the patrol leaves it: index.html in `mode`, the raw dat, and img\ holding
// `images` files (no img\ at all for kNoImg). `name` is ASCII so the native path is the same.
void MakeThread(const std::string& name, int mode, int res_count, int images = 0) {
  // The header holds what BuildThreadPage writes into the page head; res_count is cast to 16 bits,
  // so a count above 65535 would wrap.
  TrackedThreadHeader h;
  h.title = "title of " + name;
  h.thread_url = "http://hoge.2ch.net/test/read.cgi/news/1234567890/";
  h.board_name = "news";
  h.res_count = static_cast<std::uint16_t>(res_count);
  h.id_mode = IdMode::WithIds;
  // The page comes from the real page writer, so the mode marker and post count sit where the
  // archive jobs read them; the dat file beside it is the one a deletion is expected to take.
  WriteNative("Save/" + name + "/index.html", BuildThreadPage(h, "<dt>posts</dt>\r\n", mode, {2009, 1, 5, 7, 3, 5, 0}));
  WriteNative("Save/" + name + "/1234567890.dat", "dat lines\n");
  // Zero images still creates an empty img\; kNoImg skips it, and the loop below then runs no
  // times.
  if (images >= 0) fs::create_directories("Save/" + name + "/img");
  for (int i = 0; i < images; ++i) WriteNative("Save/" + name + "/img/" + std::to_string(i) + ".jpg", "JFIF");
}

// Lists files and folders directly in Save alike, as a set, so tests compare contents without
// depending on listing order.
std::set<std::string> SaveNames() { return test::NamesIn("Save"); }

class ArchiveJobs : public ::testing::Test {
 protected:
  // Runs after the members are constructed, so dir and status already exist when the data folders
  // are made.
  void SetUp() override { CreateDataFolders(); }
  // One run of the operation; its status lines go to `status`.
  ArchiveOutcome Run(ArchiveOp op, const std::string& word = "", const std::string& destination = "") {
    // The last field false asks for a real run; the dry-run tests pass true and expect nothing to
    // change.
    return RunArchive(ArchiveRequest{op, word, destination, false}, status);
  }
  // No word is passed; the destination goes in as typed, relative or absolute, with or without a
  // trailing separator.
  ArchiveOutcome Move(const std::string& destination) { return Run(ArchiveOp::MoveFallen, "", destination); }

  test::ScratchDir dir;
  // Lines pile up over every run of one test, which is why the second runs below count 6 and 5
  // lines in total.
  test::RecordingStatus status;
};

// The early-deletion rule traced: down19 (19 posts) and down0 are fallen and below 20, so they go;
// down20 stays because 20 is not below 20; the live and skipped pages stay whatever their post
// count.
TEST_F(ArchiveJobs, EarlyFallenDeletionTakesOnlyFallenThreadsBelowPost20) {
  MakeThread("down19", PAGE_DOWN, 19);
  MakeThread("down20", PAGE_DOWN, 20);
  MakeThread("down0", PAGE_DOWN, 0);
  MakeThread("live5", PAGE_BE, 5);
  MakeThread("skip3", PAGE_SKIP, 3);
  Run(ArchiveOp::DeleteEarly);
  EXPECT_EQ(SaveNames(), (std::set<std::string>{"down20", "live5", "skip3"}));
  std::vector<std::string> lines = status.Lines();
  // Four lines: the opening line, one name per deleted folder, then the closing line.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.front(), "実行中...");
  // Compared as a set because the order in which folders are visited is not fixed.
  EXPECT_EQ((std::set<std::string>{lines[1], lines[2]}), (std::set<std::string>{"down19", "down0"}));
  EXPECT_EQ(lines.back(), "完了");

  // A second run finds nothing more: only the two status lines.
  Run(ArchiveOp::DeleteEarly);
  EXPECT_EQ(SaveNames().size(), 3u);
  // The 4 lines of the first run plus the opening and closing lines of the second give 6.
  EXPECT_EQ(status.Lines().size(), 6u);
}

TEST_F(ArchiveJobs, SkippedDeletionLeavesFallenAndLiveThreads) {
  MakeThread("skip", PAGE_SKIP, 300, 2);
  MakeThread("down", PAGE_DOWN, 3);
  MakeThread("live", PAGE_BE, 1);
  Run(ArchiveOp::DeleteSkipped);
  EXPECT_EQ(SaveNames(), (std::set<std::string>{"down", "live"}));
  EXPECT_EQ(status.Lines(), (std::vector<std::string>{"実行中...", "skip", "完了"}));
}

// How far each operation is shows as jobs: reading the pages' heads, then acting on each folder.
TEST_F(ArchiveJobs, EachOperationTellsHowFarItIs) {
  // Reading the heads of three folders reports 0/3 through 3/3, one step per folder, then job end.
  const std::vector<std::string> scan = {"job フォルダ確認 0/3", "job フォルダ確認 1/3", "job フォルダ確認 2/3",
                                         "job フォルダ確認 3/3", "job end"};
  // Acting on a single folder reports 0/1, 1/1 and job end.
  auto one = [](const char* job) {
    const std::string name = std::string("job ") + job;
    return std::vector<std::string>{name + " 0/1", name + " 1/1", "job end"};
  };
  // Takes `a` by value so the shared scan list is not changed by any case.
  auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  struct Case {
    const char* name;
    ArchiveRequest request;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases = {
      {"delete skipped", {ArchiveOp::DeleteSkipped, "", "", false}, then(scan, one("フォルダ削除"))},
      {"move fallen", {ArchiveOp::MoveFallen, "", "Archive", false}, then(scan, one("フォルダ移動"))},
      {"delete without images", {ArchiveOp::DeleteImageless, "", "", false}, then(scan, one("フォルダ削除"))},
      // Names only are compared: nothing to read first.
      {"delete by word", {ArchiveOp::DeleteByWord, "liv", "", false}, one("フォルダ削除")},
      {"a dry run reads only", {ArchiveOp::DeleteEarly, "", "", true}, scan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Save is rebuilt for each case so every case starts from the same three threads.
    fs::remove_all("Save");
    CreateDataFolders();
    fs::create_directories("Archive");
    MakeThread("skip", PAGE_SKIP, 300, 2);
    MakeThread("down", PAGE_DOWN, 3);
    MakeThread("live", PAGE_BE, 1);
    // One recorder per case, so Take returns only this run's progress lines.
    test::RecordingShow shown;
    const ArchiveOutcome outcome = RunArchive(c.request, status);
    EXPECT_EQ(outcome.done.size(), 1u);
    EXPECT_EQ(shown.Take(), c.shown);
  }
}

TEST_F(ArchiveJobs, ImagelessDeletionNeedsAnEmptyImgFolder) {
  MakeThread("down_empty", PAGE_DOWN, 50, 0);
  MakeThread("down_one", PAGE_DOWN, 50, 1);
  MakeThread("down_noimg", PAGE_DOWN, 50, kNoImg);
  MakeThread("live_empty", PAGE_BE, 50, 0);
  Run(ArchiveOp::DeleteImageless);
  EXPECT_EQ(SaveNames(), (std::set<std::string>{"down_one", "down_noimg", "live_empty"}));
  // The kept thread keeps both its picture and its page.
  EXPECT_TRUE(ExistsNative("Save/down_one/img/0.jpg"));
  EXPECT_TRUE(ExistsNative("Save/down_one/index.html"));
  // This operation does not name the folders it takes.
  EXPECT_EQ(status.Lines(), (std::vector<std::string>{"実行中...", "完了"}));
}

// Each page would count as skipped if its marker were read, yet only early goes: nul is kept
// though its marker lies well inside the bytes read, so the NUL before it ends what is read;
// nopage has no page and file.txt is no folder.
TEST_F(ArchiveJobs, MarkerCountsOnlyWithinTheFirst299Bytes) {
  std::string marker = "<meta Pio-SureMode=\"SKIP\">\r\n\t\t<meta Pio-ResCount=\"3\">";
  WriteNative("Save/late/index.html", std::string(280, ' ') + marker);  // ends past byte 299
  WriteNative("Save/nul/index.html", std::string(10, ' ') + std::string(1, '\0') + marker);
  WriteNative("Save/early/index.html", std::string(200, ' ') + marker);
  fs::create_directories("Save/nopage");
  WriteNative("Save/file.txt", "a plain file in Save");
  Run(ArchiveOp::DeleteSkipped);
  EXPECT_EQ(SaveNames(), (std::set<std::string>{"late", "nul", "nopage", "file.txt"}));
}

// 273 spaces plus the 26-byte marker end exactly at byte 299 and count; 274 miss by one.
// count_cut: 252+26+20 = 298 bytes, so byte 299 is "2", a count of 2, below 20, and the folder
// goes; with 251, bytes 298 and 299 read 25 and the folder stays.
TEST_F(ArchiveJobs, MarkerAndPostCountAreReadUpToByte299Exactly) {
  const std::string down = "<meta Pio-SureMode=\"DOWN\">";  // 26 bytes
  const std::string count = "<meta Pio-ResCount=\"";        // 20 bytes
  struct Case {
    const char* name;
    std::string page;
    bool deleted;
  };
  const Case cases[] = {
      {"ends_at_299", std::string(273, ' ') + down, true},                  // no post count: 0
      {"ends_at_300", std::string(274, ' ') + down, false},                 // not recognised
      {"count_cut", std::string(252, ' ') + down + count + "25\">", true},  // only "2" is read
      {"count_whole", std::string(251, ' ') + down + count + "25\">", false},
  };
  // All four pages are written before one run, so every case comes from the same pass.
  for (const Case& c : cases) WriteNative(std::string("Save/") + c.name + "/index.html", c.page);
  Run(ArchiveOp::DeleteEarly);
  // The set holds a name at most once, so the count is 0 or 1.
  for (const Case& c : cases) EXPECT_EQ(SaveNames().count(c.name), c.deleted ? 0u : 1u) << c.name;
}

// A killed write leaves a temporary file that no listing shows; the deletion still takes the
// folder (and its img folder) away.
TEST_F(ArchiveJobs, DeletionTakesAFolderHoldingLeftoversOfKilledWrites) {
  // Save ending up empty means Save\skip itself was removed, the leftovers with it.
  MakeThread("skip", PAGE_SKIP, 300, 1);
  WriteNative("Save/skip/index.html.pio-tmp-99999998-3", "half a page");
  WriteNative("Save/skip/img/1.jpg.pio-tmp-99999998-4", "half an image");
  Run(ArchiveOp::DeleteSkipped);
  EXPECT_EQ(SaveNames(), std::set<std::string>{});
}

TEST_F(ArchiveJobs, ThreadFolderKeepsWhatThePatrolDidNotPutThere) {
  MakeThread("mixed", PAGE_SKIP, 3, 2);
  WriteNative("Save/mixed/second.dat", "x");
  WriteNative("Save/mixed/memo.txt", "the user's note");
  Run(ArchiveOp::DeleteSkipped);
  EXPECT_FALSE(ExistsNative("Save/mixed/index.html"));
  EXPECT_FALSE(ExistsNative("Save/mixed/img"));
  // memo.txt surviving means Save\mixed remains as a folder.
  EXPECT_TRUE(ExistsNative("Save/mixed/memo.txt"));
  // Only the first dat file goes.
  EXPECT_EQ(ExistsNative("Save/mixed/second.dat") + ExistsNative("Save/mixed/1234567890.dat"), 1);
}

// An empty word matches every name; the files outside Save and Save itself must all remain.
TEST_F(ArchiveJobs, EmptyWordDeletesEveryThreadFolderAndNothingOutsideSave) {
  MakeThread("live", PAGE_BE, 5, 1);
  MakeThread("down", PAGE_DOWN, 50, 1);
  MakeThread("skip", PAGE_SKIP, 5, 0);
  WriteNative("Cache/Setting.ini", std::string(420, '\0'));
  WriteNative("outside/index.html", "not ours");
  ArchiveOutcome outcome = Run(ArchiveOp::DeleteByWord, "");
  EXPECT_TRUE(SaveNames().empty());
  // Compared as a set because the order is not fixed; failed stays empty since every deletion
  // succeeded.
  EXPECT_EQ(std::set<std::string>(outcome.done.begin(), outcome.done.end()),
            (std::set<std::string>{"live", "down", "skip"}));
  EXPECT_TRUE(outcome.failed.empty());
  EXPECT_TRUE(ExistsNative("Cache/Setting.ini"));
  EXPECT_TRUE(ExistsNative("outside/index.html"));
  EXPECT_TRUE(ExistsNative("Save"));
}

// Words with separators or ".." never match, because only bare names directly in Save are
// compared; only the last two words match "Pio news".
TEST_F(ArchiveJobs, WordMatchesFolderNamesOnlyDirectlyInsideSave) {
  MakeThread("Pio news", PAGE_BE, 5);
  MakeThread("other", PAGE_DOWN, 5);
  WriteNative("outside/index.html", "not ours");
  WriteNative("Cache/a.cch", "record");
  struct Case {
    const char* word;
    bool deletes_pio;
  };
  const Case cases[] = {
      {"..", false},
      {"../outside", false},
      {"..\\outside", false},
      {"*\\..\\*", false},
      {"/", false},
      {"Save\\Pio", false},
      {"*/*", false},
      {"zzz", false},
      // Letters match regardless of case, and the file system's wildcards work.
      {"PIO N", true},
      {"p?o*s", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    // Recreates Pio news only after a case deleted it, so each case sees the same folders.
    if (!ExistsNative("Save/Pio news")) MakeThread("Pio news", PAGE_BE, 5);
    Run(ArchiveOp::DeleteByWord, c.word);
    EXPECT_EQ(ExistsNative("Save/Pio news"), !c.deletes_pio);
    // other is never taken, not even by the wildcard words.
    EXPECT_TRUE(ExistsNative("Save/other/index.html"));
    EXPECT_TRUE(ExistsNative("outside/index.html"));
    EXPECT_TRUE(ExistsNative("Cache/a.cch"));
  }
}

// Matching runs over Shift_JIS by whole characters: the word may match anywhere in the name,
// letters ignore case, and ? and * act as wildcards.
TEST(ArchiveWord, MatchesByCharacterNotByByte) {
  // "ア" is 0x83 0x41: its trail byte is an "A" that no word of ASCII letters may match.
  EXPECT_FALSE(NameMatchesWord("ア", "a"));
  EXPECT_FALSE(NameMatchesWord("ア", "A"));
  // A lone backslash word must not match the second byte of 表 either.
  EXPECT_FALSE(NameMatchesWord("表示", "\\"));
  EXPECT_TRUE(NameMatchesWord("表示テスト", "示テ"));
  // ? stands for one whole double-byte character, here 示.
  EXPECT_TRUE(NameMatchesWord("表示テスト", "表?テ"));
  EXPECT_TRUE(NameMatchesWord("anything", ""));
  // A word longer than the name never matches.
  EXPECT_FALSE(NameMatchesWord("abc", "abcd"));
}

// Full-width Latin, Greek, Cyrillic and Roman-numeral letters match across case, while full-width
// and half-width forms, and look-alike letters of different scripts, never match each other.
TEST(ArchiveWord, FoldsDoubleByteLettersAsTheFileSystemDoes) {
  struct Case {
    const char* name;
    const char* word;
    bool matches;
  } cases[] = {
      {"ＶＩＰスレ", "ｖｉｐ", true},
      {"ｖｉｐスレ", "ＶＩＰ", true},
      {"ＶｉＰ", "ｖＩｐ", true},
      {"ＡＺａｚ", "ａｚＡＺ", true},
      {"ΑΒΓΩ", "αβγω", true},
      {"αβγω", "ΑΒΓΩ", true},
      // Cyrillic lower case jumps the unused trail byte 0x7F between н and о; Ё is out of order.
      {"АБНОЯЁ", "абнояё", true},
      {"абнояё", "АБНОЯЁ", true},
      {"第ⅰ部", "Ⅰ", true},
      {"第Ⅹ部", "ⅹ", true},
      {"Ｘ?Ｚ", "ｘ?ｚ", true},
      // Width still counts, and letters of different scripts stay apart.
      {"ＶＩＰ", "vip", false},
      {"VIP", "ｖｉｐ", false},
      {"Ａ", "Α", false},
      {"Ａ", "А", false},
      {"ＶＩＰ", "ｖｉｑ", false},
  };
  // The pair is streamed on failure so the failing name and word are shown.
  for (const Case& c : cases) EXPECT_EQ(NameMatchesWord(c.name, c.word), c.matches) << c.name << " / " << c.word;
}

// Only the fallen thread moves, arriving whole in Archive\x with all three images; the live and
// skipped threads stay.
TEST_F(ArchiveJobs, MoveTakesFallenThreadsIntoTheDestinationFolder) {
  MakeThread("x", PAGE_DOWN, 100, 3);
  MakeThread("live", PAGE_BE, 100);
  MakeThread("skip", PAGE_SKIP, 100);
  fs::create_directories("Archive");
  ArchiveOutcome outcome = Move("Archive");  // typed without a trailing "\"
  EXPECT_EQ(outcome.done, (std::vector<std::string>{"x"}));
  EXPECT_TRUE(ExistsNative("Archive/x/index.html"));
  EXPECT_TRUE(ExistsNative("Archive/x/img/2.jpg"));
  // Archivex would appear if destination and name were joined without a separator.
  EXPECT_FALSE(ExistsNative("Archivex"));
  EXPECT_EQ(SaveNames(), (std::set<std::string>{"live", "skip"}));
  EXPECT_EQ(status.Lines(), (std::vector<std::string>{"実行中...", "x", "完了"}));

  // A second run finds nothing more.
  EXPECT_TRUE(Move("Archive").done.empty());
  // The 3 lines of the first move plus the opening and closing lines of the second.
  EXPECT_EQ(status.Lines().size(), 5u);
  EXPECT_EQ(SaveNames(), (std::set<std::string>{"live", "skip"}));
}

// Archive\x already exists, so x lands in failed; the source stays whole and the existing folder
// keeps only what it had.
TEST_F(ArchiveJobs, MoveOntoAnExistingFolderLeavesTheSourceUntouched) {
  MakeThread("x", PAGE_DOWN, 100, 1);
  WriteNative("Archive/x/keep.txt", "already there");
  ArchiveOutcome outcome = Move(dir.path() + "/Archive/");  // absolute, with separator
  EXPECT_EQ(outcome.failed, (std::vector<std::string>{"x"}));
  EXPECT_TRUE(outcome.done.empty());
  EXPECT_TRUE(ExistsNative("Save/x/index.html"));
  EXPECT_TRUE(ExistsNative("Save/x/img/0.jpg"));
  EXPECT_FALSE(ExistsNative("Archive/x/index.html"));
  EXPECT_TRUE(ExistsNative("Archive/x/keep.txt"));
}

// Both an empty destination and a missing folder are refused before anything moves, yet the
// closing status line is still written.
TEST_F(ArchiveJobs, DestinationGoneBeforeTheMoveRunsMovesNothing) {
  MakeThread("x", PAGE_DOWN, 100);
  for (const char* typed : {"", "NoSuchFolder"}) {
    SCOPED_TRACE(typed);
    ArchiveOutcome outcome = Move(typed);
    EXPECT_EQ(outcome.refusal, ArchiveRefusal::DestinationMissing);
    EXPECT_TRUE(outcome.done.empty());
    EXPECT_TRUE(ExistsNative("Save/x/index.html"));
    EXPECT_EQ(status.Lines().back(), "完了");
  }
  // An empty destination must not be taken as the root, where x would land as /x.
  EXPECT_FALSE(ExistsNative("/x"));
}

// Only MoveFallen checks the destination: a skipped deletion with a missing folder and a word
// deletion with an empty one are not refused.
TEST_F(ArchiveJobs, OnlyAMoveIsRefusedAndEachRefusalHasItsWords) {
  fs::create_directories("Archive");
  // An existing folder whose path is longer than the 200 bytes the settings can hold.
  std::string longest = dir.path() + "/" + std::string(100, 'a') + "/" + std::string(100, 'b');
  fs::create_directories(longest);
  ASSERT_GT(longest.size(), kMaxArchiveDestination);
  // Being a prefix of an existing path, fits is itself a folder of exactly the limit, and its
  // acceptance shows the limit is inclusive.
  std::string fits = longest.substr(0, kMaxArchiveDestination);  // exactly 200 bytes
  fs::create_directories(fits);
  struct Case {
    ArchiveOp op;
    std::string destination;
    ArchiveRefusal refusal;
  };
  const Case cases[] = {
      {ArchiveOp::MoveFallen, "Archive", ArchiveRefusal::None},
      {ArchiveOp::MoveFallen, fits, ArchiveRefusal::None},
      {ArchiveOp::MoveFallen, "", ArchiveRefusal::DestinationMissing},
      {ArchiveOp::MoveFallen, "NoSuchFolder", ArchiveRefusal::DestinationMissing},
      {ArchiveOp::MoveFallen, longest, ArchiveRefusal::DestinationTooLong},
      {ArchiveOp::DeleteSkipped, "NoSuchFolder", ArchiveRefusal::None},
      {ArchiveOp::DeleteByWord, "", ArchiveRefusal::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.destination);
    // CheckArchiveRequest only judges the request; nothing is run here.
    EXPECT_EQ(CheckArchiveRequest(ArchiveRequest{c.op, "", c.destination, false}), c.refusal);
  }
  // None maps to empty text; each refusal has fixed text of its own.
  EXPECT_STREQ(ArchiveRefusalText(ArchiveRefusal::None), "");
  EXPECT_STREQ(ArchiveRefusalText(ArchiveRefusal::DestinationMissing),
               "指定されたフォルダが見つからないみたいなんですけど。。。");
  EXPECT_STREQ(ArchiveRefusalText(ArchiveRefusal::DestinationTooLong),
               "マスター、その移動先は長すぎてピオには覚えられないよ。。。\r\n200バイトまでの場所にしてね。");
}

// A dry run fills done with what a real run would take: down19 alone for early deletion, both
// fallen threads for a move, nothing when the destination is missing.
TEST_F(ArchiveJobs, DryRunListsWhatARunWouldTakeAndChangesNothing) {
  MakeThread("down19", PAGE_DOWN, 19);
  MakeThread("down20", PAGE_DOWN, 20);
  MakeThread("skip", PAGE_SKIP, 3);
  MakeThread("Pio news", PAGE_BE, 5);
  fs::create_directories("Archive");
  struct Case {
    ArchiveRequest request;
    std::set<std::string> listed;
  };
  const Case cases[] = {
      {{ArchiveOp::DeleteEarly, "", "", true}, {"down19"}},
      {{ArchiveOp::DeleteSkipped, "", "", true}, {"skip"}},
      {{ArchiveOp::DeleteByWord, "pio", "", true}, {"Pio news"}},
      {{ArchiveOp::MoveFallen, "", "Archive", true}, {"down19", "down20"}},
      {{ArchiveOp::MoveFallen, "", "NoSuchFolder", true}, {}},
  };
  // Compared once after all five cases, so a change made by any of them shows.
  const std::set<std::string> before = SaveNames();
  for (const Case& c : cases) {
    ArchiveOutcome outcome = RunArchive(c.request, status);
    EXPECT_EQ(std::set<std::string>(outcome.done.begin(), outcome.done.end()), c.listed);
  }
  EXPECT_EQ(SaveNames(), before);
  EXPECT_TRUE(test::NamesIn("Archive").empty());
  // Dry runs write not even the opening and closing lines.
  EXPECT_TRUE(status.Lines().empty());
}

TEST_F(ArchiveJobs, DestinationEndingInATrailByte5CStillGetsASeparator) {
  // "表" is 0x95 0x5C in Shift_JIS: its second byte is not a folder separator.
  const std::string hyo = "図表";
  ASSERT_EQ(hyo.back(), '\\');
  EXPECT_EQ(WithTrailingSeparator(hyo), hyo + "\\");
  EXPECT_EQ(WithTrailingSeparator("D:\\arc\\"), "D:\\arc\\");
  EXPECT_EQ(WithTrailingSeparator("/home/arc/"), "/home/arc/");

  MakeThread("x", PAGE_DOWN, 100);
  // Made and checked through platform calls with the name as written here, not through the
  // native-path helpers.
  ASSERT_TRUE(platform::MakeDirectory(hyo));
  Move(hyo);
  // The page in 図表\x shows the move joined destination and folder name with one separator.
  EXPECT_TRUE(platform::FileExists(hyo + "\\x\\index.html"));
}

}  // namespace
}  // namespace pio
