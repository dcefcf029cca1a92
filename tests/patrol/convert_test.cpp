#include "patrol/convert.h"

#include <gtest/gtest.h>

#include <string>

#include "patrol/thread_page.h"
#include "patrol_fixture.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/settings.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

// The pieces of one post exactly as the page script expects them, written out by hand.
std::string NumberPiece(const std::string& n) {
  return "<a name=\"#r" + n + "\"><a href=\"\" onmouseOver=\"javascript:g_res('<b'," + n +
         ");\" onClick=\"javascript:no_menu('<b'," + n + "); return false;\" class=\"no\" id=\"n" + n + "\">" + n +
         "</a></a> 名前：";
}
std::string IdPiece(const std::string& n, const std::string& id) {
  return "<a href=\"\" onMouseover=\"javascript:w_res('<b'," + n + ");\" onClick=\"javascript:ID_menu('<b'," + n +
         "); return false;\" id=\"ic" + n + "\">ID:</a><span id=\"id" + n + "\">" + id + "</span>";
}

TEST(SpliceText, ReplacesInsertsAndClampsPositions) {
  struct Case {
    int from, to;
    const char* insert;
    const char* expected;
    int result;
  } cases[] = {
      {1, 3, "XY", "aXYdef", 3},    // replace "bc"
      {2, 2, "__", "ab__cdef", 4},  // pure insertion
      {-1, -1, "!", "abcdef!", 7},  // -1 is the end
      {4, 1, "", "aef", 1},         // swapped positions
      {3, 99, "Z", "abcZ", 4},      // past the end is the end
      {99, 2, "", "ab", 2},         // from past the end, swapped with 2
  };
  for (const Case& c : cases) {
    std::string text = "abcdef";
    EXPECT_EQ(SpliceText(text, c.from, c.to, c.insert), c.result) << c.from << "," << c.to;
    EXPECT_EQ(text, c.expected) << c.from << "," << c.to;
  }
}

TEST(SplitDatLine, FieldsIdsAndShortLines) {
  struct Case {
    const char* line;
    const char* name;
    const char* mail;
    const char* date;
    bool has_id;
    const char* id;
    const char* body;
  } cases[] = {
      {"名無し<>sage<>2009/01/05(月) 07:03:05 ID:AbCdEfGh<> 本文 <>タイトル", "名無し", "sage",
       "2009/01/05(月) 07:03:05", true, "AbCdEfGh", "本文"},
      // Text after the ID (another space) is skipped.
      {"a<>b<>2009/01/05 07:03:05 ID:Xy12Ab34 BE:123-2BP<> x <>", "a", "b", "2009/01/05 07:03:05", true, "Xy12Ab34",
       "x"},
      // No ID: the whole date field stays.
      {"a<><>2009/01/05(月) 07:03:05<> x <>", "a", "", "2009/01/05(月) 07:03:05", false, "", "x"},
      // Broken lines: what is there, nothing read past the line.
      {"a<>sage", "a", "sage", "", false, "", ""},
      {"only a name", "only a name", "", "", false, "", ""},
      {"", "", "", "", false, "", ""},
      {"a<>b<>c<>", "a", "b", "c", false, "", ""},
      {"a<>b<>ID:<>z", "a", "b", "", true, "", "z"},
      // The framing spaces go, and only they: a deleted post has none around its body.
      {"あぼーん<>あぼーん<>あぼーん<>あぼーん<>", "あぼーん", "あぼーん", "あぼーん", false, "", "あぼーん"},
      {"a<><>d<> front only<>", "a", "", "d", false, "", "front only"},
      {"a<><>d<>back only <>", "a", "", "d", false, "", "back only"},
      {"a<><>d<>  two spaces  <>", "a", "", "d", false, "", " two spaces "},
      {"a<><>d<> <>", "a", "", "d", false, "", ""},
  };
  for (const Case& c : cases) {
    DatPost p = SplitDatLine(c.line);
    EXPECT_EQ(p.name, c.name) << c.line;
    EXPECT_EQ(p.mail, c.mail) << c.line;
    EXPECT_EQ(p.date, c.date) << c.line;
    EXPECT_EQ(p.has_id, c.has_id) << c.line;
    EXPECT_EQ(p.id, c.id) << c.line;
    EXPECT_EQ(p.body, c.body) << c.line;
  }
}

TEST(RewriteReferences, NumbersAndRangesBecomePopUps) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<a href=\"../test/read.cgi/b/1/3\" target=\"_blank\">&gt;&gt;3</a> x",
       "<a onmouseOver=\"javascript:s_res('<b','3');\" href=\"#r3\">&gt;&gt;3</a> x"},
      {"a<a href=\"../test/read.cgi/b/1/10-12\" target=\"_blank\">&gt;&gt;10-12</a>b"
       "<a href=\"../test/read.cgi/b/1/5\" target=\"_blank\">&gt;&gt;5</a>",
       "a<a onmouseOver=\"javascript:s_res('<b','10-12');\" href=\"#r10-12\">&gt;&gt;10-12</a>b"
       "<a onmouseOver=\"javascript:s_res('<b','5');\" href=\"#r5\">&gt;&gt;5</a>"},
      // Not what the BBS writes: left as it is.
      {"<a href=\"../test/x\">link</a>", "<a href=\"../test/x\">link</a>"},
      {"<a href=\"../test/x\">&gt;&gt;123456789</a>", "<a href=\"../test/x\">&gt;&gt;123456789</a>"},
      {"<a href=\"../test/x\">&gt;&gt;1');alert(1)//</a>", "<a href=\"../test/x\">&gt;&gt;1');alert(1)//</a>"},
      // Cut off: no closing, nothing read past the text.
      {"<a href=\"../test/x\"", "<a href=\"../test/x\""},
      {"<a href=\"../test/x\">&gt;&gt;3", "<a href=\"../test/x\">&gt;&gt;3"},
  };
  for (const Case& c : cases) {
    std::string body = c.in;
    RewriteReferences(body);
    EXPECT_EQ(body, c.out) << c.in;
  }
}

// A hostile line made of reference links, some of them not the BBS's, is rewritten link by
// link in one pass (the benchmark shows it grows linearly with the line).
TEST(RewriteReferences, ALineMadeOfLinksIsRewrittenLinkByLink) {
  const std::string odd = "<a href=\"../test/<a href=\"../test/x\">&gt;&gt;123456789</a>";
  std::string body, expected;
  for (int i = 1; i <= 20000; ++i) {
    const std::string r = std::to_string(i % 1000) + (i % 3 == 0 ? "-" + std::to_string(i % 1000 + 2) : "");
    body += "<a href=\"../test/read.cgi/b/1/" + r + "\" target=\"_blank\">&gt;&gt;" + r + "</a>";
    expected += "<a onmouseOver=\"javascript:s_res('<b','" + r + "');\" href=\"#r" + r + "\">&gt;&gt;" + r + "</a>";
    if (i % 7 == 0) {
      body += odd;
      expected += odd;
    }
  }
  RewriteReferences(body);
  EXPECT_TRUE(body == expected);
}

TEST(PostFragment, PiecesOfAPostWithIdTripAndReference) {
  DatPost post = SplitDatLine(
      "コテ </b>◆TRIPtrip12 <b><>sage<>2009/01/05(月) 07:03:05 ID:AbCdEfGh<> "
      "<a href=\"../test/read.cgi/board/123/3\" target=\"_blank\">&gt;&gt;3</a> ok <>");
  std::string out;
  AppendPostPieces(out, 7, post, BuildBodyPiece(7, post.body, "f"));
  EXPECT_EQ(out, NumberPiece("7") +
                     "<span class=\"na\" id=\"name7\">コテ <span class=\"kt\">◆TRIPtrip12 </span></span>"
                     "[<span id=\"mail7\">sage</span>]"
                     "<span id=\"date7\"> 投函日：2009/01/05(月) 07:03:05 </span>" +
                     IdPiece("7", "AbCdEfGh") +
                     "<div class=\"bo\" id=\"bo7\"><a onmouseOver=\"javascript:s_res('<b','3');\" "
                     "href=\"#r3\">&gt;&gt;3</a> ok</div>\r\n");

  std::string no_id;
  DatPost plain = SplitDatLine("名無し<><>2009/01/05(月) 07:04:00<> x <>");
  AppendPostPieces(no_id, 1234, plain, BuildBodyPiece(1234, plain.body, "f"));
  EXPECT_EQ(no_id, NumberPiece("1234") +
                       "<span class=\"na\" id=\"name1234\">名無し</span>[<span id=\"mail1234\"></span>]"
                       "<span id=\"date1234\"> 投函日：2009/01/05(月) 07:04:00 </span>"
                       "<div class=\"bo\" id=\"bo1234\">x</div>\r\n");
}

class FolderTest : public ::testing::Test {
 protected:
  test::ScratchDir scratch;
  void SetUp() override { CreateDataFolders(); }
};

// Titles that are not one plain folder name never reach outside Save\<one folder>: the posts
// go to the fallback folder, numbered when it is taken.
TEST_F(FolderTest, UnsafeOrTakenFolderNamesUseTheFallback) {
  EXPECT_TRUE(platform::MakeDirectory("Save\\taken"));
  EXPECT_TRUE(WriteDataFile(FOLDER_SAVE, "taken\\index.html", "<html></html>", 0));  // another thread's page
  const char* names[] = {"../escape", "..", "a/b", "sub\\dir", "CON", ". .", "a:b", "taken"};
  std::string expected = kFallbackFolder;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    TrackedThreadHeader header;
    header.folder = names[i];
    PrepareSaveFolder(header);
    std::string want = std::string(kFallbackFolder) + (i == 0 ? "" : "Part_" + std::to_string(i));
    EXPECT_EQ(header.folder, want) << names[i];
    EXPECT_TRUE(platform::DirectoryExists("Save\\" + want + "\\img")) << names[i];
  }
  EXPECT_FALSE(test::ExistsNative("escape"));
  EXPECT_FALSE(test::ExistsNative("Save/a"));
  EXPECT_FALSE(test::ExistsNative("Save/sub"));
  EXPECT_FALSE(test::ExistsNative("sub"));

  TrackedThreadHeader ok;
  ok.folder = "ソフト";
  PrepareSaveFolder(ok);
  EXPECT_EQ(ok.folder, "ソフト");
  EXPECT_TRUE(platform::DirectoryExists("Save\\ソフト\\img"));
}

// Windows drops trailing dots and spaces from a folder it creates; the record names the folder
// as it is made, and only a name with nothing usable left takes the fallback.
TEST_F(FolderTest, TrailingDotsAndSpacesAreDroppedFromTheFolderName) {
  struct Case {
    const char* title;
    const char* folder;
  } cases[] = {
      {"もうだめだ...", "もうだめだ"},
      {"スレ part2 . ", "スレ part2"},
      {"ソ.", "ソ"},  // the second byte of "ソ" is not taken for a dot or a space
      {"a.b", "a.b"},
      {"...", kFallbackFolder},
      {"CON.", "ピオの特製フォルダPart_1"},
  };
  for (const Case& c : cases) {
    TrackedThreadHeader header;
    header.folder = c.title;
    EXPECT_TRUE(PrepareSaveFolder(header)) << c.title;
    EXPECT_EQ(header.folder, c.folder) << c.title;
    EXPECT_TRUE(platform::DirectoryExists("Save\\" + std::string(c.folder) + "\\img")) << c.title;
  }
}

// A first visit killed after it made the thread's folder (and saved pictures into it) but
// before the page and the record were written: the next visit takes the folder up again.
TEST_F(FolderTest, TheThreadsOwnUnfinishedFolderIsReused) {
  const std::string url = "http://host.2ch.net/test/read.cgi/b/123/";
  auto other_record = [](const std::string& thread_url, const std::string& folder) {
    TrackedThreadRecord r;
    r.header.thread_url = thread_url;
    r.header.folder = folder;
    return r;
  };
  // The thread's own record (the same address) names the folder too: it is still its own.
  ASSERT_TRUE(WriteTrackedRecord("20090105070305001.cch", other_record(url, "Mine")));
  ASSERT_TRUE(
      WriteTrackedRecord("20090105070305002.cch", other_record("http://host.2ch.net/test/read.cgi/b/9/", "theirs")));
  // A page the program wrote for a thread, as the page writer makes it.
  auto page_of = [](const std::string& thread_url, int mode) {
    TrackedThreadHeader h;
    h.thread_url = thread_url;
    h.title = std::string(100, 'T');
    h.board_name = std::string(51, 'B');
    h.res_count = 2;
    return BuildThreadPage(h, "<div>posts</div>", mode, platform::LocalTime{2009, 12, 25, 23, 59, 7, 0});
  };
  struct Case {
    const char* folder;
    std::string page;  // the page the folder holds, if any
    const char* used;
  } cases[] = {
      {"Mine", "", "Mine"},
      // Written just before a kill kept the record from counting its posts.
      {"MineWithItsPage", page_of(url, PAGE_BE), "MineWithItsPage"},
      {"Paged", "<html></html>", kFallbackFolder},
      {"AnotherThreadsPage", page_of("http://host.2ch.net/test/read.cgi/b/1234/", PAGE_BE), "ピオの特製フォルダPart_1"},
      {"AFinishedPage", page_of(url, PAGE_DOWN), "ピオの特製フォルダPart_2"},
      {"THEIRS", "", "ピオの特製フォルダPart_3"},  // another thread's record names it
  };
  for (const Case& c : cases) {
    const std::string folder = c.folder;
    EXPECT_TRUE(platform::MakeDirectory("Save\\" + folder));
    EXPECT_TRUE(platform::MakeDirectory("Save\\" + folder + "\\img"));
    EXPECT_TRUE(WriteDataFile(FOLDER_SAVE, folder + "\\img\\0001_1.jpg", std::string("j\0pg", 4), 0));
    if (!c.page.empty()) {
      EXPECT_TRUE(WriteDataFile(FOLDER_SAVE, folder + "\\index.html", c.page, 0));
    }
    TrackedThreadHeader header;
    header.thread_url = url;
    header.folder = folder;
    PrepareSaveFolder(header);
    EXPECT_EQ(header.folder, c.used) << c.folder;
    EXPECT_TRUE(platform::FileExists("Save\\" + folder + "\\img\\0001_1.jpg")) << c.folder;
  }
}

// A thread that ends before any post reached a page takes with it the folder its unfinished
// first visit left, and nothing else.
TEST_F(FolderTest, AnEndedThreadRemovesOnlyTheFolderItsFirstVisitLeft) {
  const std::string url = "http://host.2ch.net/test/read.cgi/b/123/";
  TrackedThreadRecord theirs;
  theirs.header.thread_url = "http://host.2ch.net/test/read.cgi/b/9/";
  theirs.header.folder = "Theirs";
  ASSERT_TRUE(WriteTrackedRecord("20090105070305002.cch", theirs));
  struct Case {
    const char* folder;
    int res_count;
    const char* extra;  // a file beside img\, if any
    bool page;
    bool removed;
  } cases[] = {
      {"Left", 0, nullptr, false, true},
      {"Counted", 1, nullptr, false, false},  // posts were converted: its page comes from the ending
      {"UserFile", 0, "memo.txt", false, false},
      {"Paged", 0, nullptr, true, false},
      {"Theirs", 0, nullptr, false, false},  // another thread's record names it
  };
  for (const Case& c : cases) {
    const std::string folder = c.folder;
    EXPECT_TRUE(platform::MakeDirectory("Save\\" + folder));
    EXPECT_TRUE(platform::MakeDirectory("Save\\" + folder + "\\img"));
    EXPECT_TRUE(WriteDataFile(FOLDER_SAVE, folder + "\\img\\0001_1.jpg", std::string("j\0pg", 4), 0));
    if (c.extra) {
      EXPECT_TRUE(WriteDataFile(FOLDER_SAVE, folder + "\\" + c.extra, "x", 0));
    }
    if (c.page) {
      EXPECT_TRUE(WriteDataFile(FOLDER_SAVE, folder + "\\index.html", "<html></html>", 0));
    }
    TrackedThreadHeader header;
    header.thread_url = url;
    header.folder = folder;
    header.res_count = static_cast<std::uint16_t>(c.res_count);
    RemoveUnfinishedFolder(header);
    EXPECT_EQ(platform::DirectoryExists("Save\\" + folder), !c.removed) << c.folder;
  }
}

// res_count holds at most 65535: a longer dat stops there once, with a word to the master, and
// later visits convert nothing more instead of wrapping the count and starting again.
TEST_F(FolderTest, PostsBeyondTheRecordsLimitAreNotConverted) {
  test::WindowModel window;
  ReplaceSettings(NewSettingsBlock());
  const std::string line = "a<><>d<> b <>\n";
  std::string dat;
  for (int i = 0; i < 70000; ++i) dat += line;
  TrackedThreadRecord record;
  record.header.title = "多すぎスレ";
  record.header.folder = "many";
  ConvertResult r = ConvertNewPosts(dat, record, platform::TickCount());
  ASSERT_EQ(r.outcome, ConvertOutcome::Converted);
  EXPECT_EQ(r.res_count, 65535);
  EXPECT_EQ(r.size_to_store, static_cast<int>(dat.size()));
  EXPECT_NE(record.body.find("id=\"bo65535\">b</div>"), std::string::npos);
  EXPECT_EQ(record.body.find("id=\"n65536\""), std::string::npos);
  EXPECT_EQ(window.TakeMainLog(),
            "【多すぎスレ】はレスが65535個を超えちゃったから、ここから先は変換できないの。ごめんね、マスター。\r\n");

  record.header.res_count = 65535;
  const std::string body = record.body;
  r = ConvertNewPosts(dat + line, record, platform::TickCount());
  EXPECT_EQ(r.outcome, ConvertOutcome::NothingNew);
  EXPECT_EQ(r.res_count, 65535);
  EXPECT_EQ(record.body, body);
  EXPECT_EQ(window.TakeMainLog(), "");
}

// A dat whose lines lost fields converts what is there and keeps each post on its own number.
TEST_F(FolderTest, BrokenLinesKeepThePostNumbering) {
  ReplaceSettings(NewSettingsBlock());
  TrackedThreadRecord record;
  record.header.folder = "t";
  const std::string complete =
      "a<>sage<>2009 ID:Aa<> one <>title\n"
      "cut<>sa\n"
      "\n"
      "d<><>2009<> four <>\n";
  std::string dat = complete + "half line without LF<>";
  ConvertResult r = ConvertNewPosts(dat, record, platform::TickCount());
  ASSERT_EQ(r.outcome, ConvertOutcome::Converted);
  EXPECT_EQ(r.res_count, 4);
  EXPECT_TRUE(r.id_seen);
  EXPECT_EQ(r.size_to_store, static_cast<int>(dat.size()));
  for (const char* id : {"id=\"n1\"", "id=\"n2\"", "id=\"n3\"", "id=\"n4\"", "id=\"bo4\">four</div>"})
    EXPECT_NE(record.body.find(id), std::string::npos) << id;
  EXPECT_EQ(record.body.find("id=\"n5\""), std::string::npos);
  EXPECT_NE(record.body.find("<span id=\"mail2\">sa</span>"), std::string::npos);

  // The next download continues with the first post not yet appended.
  record.header.res_count = 4;
  const std::size_t before = record.body.size();
  r = ConvertNewPosts(complete + "e<><>2009<> five <>\n", record, platform::TickCount());
  EXPECT_EQ(r.res_count, 5);
  EXPECT_FALSE(r.id_seen);
  EXPECT_EQ(record.body.substr(before, NumberPiece("5").size()), NumberPiece("5"));
}

}  // namespace
}  // namespace pio
