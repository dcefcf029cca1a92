// The search of the archive over pages written by the program's own page writer: the folding,
// the posts read back from a page, the query language, the index's answers and how it follows
// page writes, archive operations and a damaged or stale file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/search_window.h"
#include "archive/archive_jobs.h"
#include "patrol/post_draft.h"
#include "patrol/thread_page.h"
#include "platform/encoding.h"
#include "runtime/status_port.h"
#include "search/fold.h"
#include "search/index.h"
#include "search/query.h"
#include "search/saved_posts.h"
#include "search/search_jobs.h"
#include "store/data_file.h"
#include "store/tracked_thread.h"
#include "support/scratch_dir.h"
#include "support/ui_model.h"
#include "ui/control_ids.h"
#include "ui/dialog_layouts.h"

namespace pio {
namespace {

namespace fs = std::filesystem;
using search::ThreadState;

// UTF-8 text (the plain literals of this file are Shift_JIS).
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(SearchFold, FoldsWidthCaseAndHalfWidthKana) {
  const struct {
    const char8_t* in;
    const char8_t* out;
  } kCases[] = {
      {u8"ＰＩＯ", u8"pio"},
      {u8"PiO", u8"pio"},
      {u8"Ａｂｃ１２３！", u8"abc123!"},
      {u8"ﾋﾟｵ", u8"ピオ"},
      {u8"ｶﾞｷﾞｸﾞ", u8"ガギグ"},
      {u8"ｳﾞｧ", u8"ヴァ"},
      {u8"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", u8"パピプペポ"},
      {u8"ｱﾞ", u8"ア゛"},
      {u8"ﾞﾟ", u8"゛゜"},
      {u8"ｰ｡｢｣､･", u8"ー。「」、・"},
      {u8"a　b", u8"a b"},
      {u8"ひらがな", u8"ひらがな"},
      {u8"\xF0\x9F\x98\x80", u8"\xF0\x9F\x98\x80"},
  };
  for (const auto& c : kCases) EXPECT_EQ(search::FoldText(U8(c.in)), U8(c.out)) << U8(c.in);
  // Broken UTF-8 is one replacement character a byte, never read past the end.
  EXPECT_EQ(search::FoldText("a\xE3\x81"), U8(u8"a\uFFFD\uFFFD"));
  EXPECT_EQ(search::FoldText("\xC0\xAF"), U8(u8"\uFFFD\uFFFD"));
}

TEST(SearchSavedPosts, TextOfShiftJisIsThePlatformsConversion) {
  // Every one- and two-byte sequence, and runs with bytes that are no character.
  std::vector<std::string> inputs;
  for (int a = 0; a < 256; ++a) {
    inputs.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; b < 256; ++b) inputs.push_back(std::string{static_cast<char>(a), static_cast<char>(b)});
  }
  for (const char* odd : {"abc\x81", "\x81\x0A\x82\xA0", "\xFD\xFE\xFF\x80\xA0", "\x82\xA0\x82", "\x81\x81\x40"})
    inputs.push_back(odd);
  inputs.push_back("名無しさん ｶﾀｶﾅ ＰＩＯ①");
  for (const std::string& in : inputs) ASSERT_EQ(search::Utf8OfSjis(in), platform::Utf8FromSjis(in)) << in;
}

// A dat line per post (Shift_JIS), as the BBS sends it.
struct Thread {
  std::string folder, title, board;
  int mode = PAGE_BE;
  std::vector<std::string> dat;
};

std::string PostsMarkup(const std::vector<std::string>& dat) {
  std::string body;
  for (std::size_t i = 0; i < dat.size(); ++i) {
    const DatPost post = SplitDatLine(dat[i]);
    std::string piece;
    AppendUnlinkedBodyPiece(piece, static_cast<int>(i + 1), post.body);
    AppendPostPieces(body, static_cast<int>(i + 1), post, piece);
  }
  return body;
}

TrackedThreadHeader HeaderOf(const Thread& t) {
  TrackedThreadHeader h;
  h.title = t.title;
  h.folder = t.folder;
  h.thread_url = "http://hoge.2ch.net/test/read.cgi/" + t.board + "/1234567890/";
  h.board_name = t.board;
  h.res_count = static_cast<std::uint16_t>(t.dat.size());
  h.id_mode = IdMode::WithIds;
  return h;
}

std::string PageOf(const Thread& t) {
  return BuildThreadPage(HeaderOf(t), PostsMarkup(t.dat), t.mode, platform::LocalTime{2024, 5, 1, 12, 0, 0, 0});
}

// Two threads covering what a query must tell apart.
const Thread kNews{
    "news1",
    "ピオのスレ",
    "ニュース",
    PAGE_BE,
    {"名無しさん<>sage<>2024/05/01(水) 10:00:00.00 ID:AbC123<>画像を貼ります <br> ＰＩＯ最高<>ピオのスレ",
     "名無し</b>◆Trip01 <b><><>2024/05/02(木) 11:00:00.00 ID:XyZ789<>乙です<>",
     "名無しさん<><>2024/05/03(金) 12:00:00.00 ID:AbC123<>pio &amp; ﾋﾟｵ &#128512; 笑顔 &lt;br&gt;<>"}};
const Thread kAnime{"anime1",
                    "アニメ実況",
                    "アニメ",
                    PAGE_DOWN,
                    {"太郎<><>2023/12/31(日) 23:59:59.00 ID:Qq11<>画面が乙女<>",
                     "花子<><>2024/01/01(月) 00:00:01.00 ID:Ww22<>ピオ が好き Pio NOT<>"}};

TEST(SearchSavedPosts, ReadsFieldsAndPlainTextOfEachPost) {
  std::optional<search::SavedThread> t = search::ReadSavedPosts(PageOf(kNews));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->title, U8(u8"ピオのスレ"));
  EXPECT_EQ(t->board, U8(u8"ニュース"));
  EXPECT_EQ(t->key, "1234567890");
  EXPECT_EQ(t->state, ThreadState::Live);
  ASSERT_EQ(t->posts.size(), 3u);
  const search::SavedPost& first = t->posts[0];
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(first.name, U8(u8"名無しさん"));
  EXPECT_EQ(first.mail, "sage");
  EXPECT_EQ(first.date, U8(u8"2024/05/01(水) 10:00:00.00"));
  EXPECT_EQ(first.day, 20240501);
  EXPECT_EQ(first.id, "AbC123");
  EXPECT_EQ(first.body, U8(u8"画像を貼ります   ＰＩＯ最高"));
  EXPECT_EQ(t->posts[1].name, U8(u8"名無し"));
  EXPECT_EQ(t->posts[1].trip, U8(u8"◆Trip01"));
  // References decoded once: a character outside Shift_JIS, and markup written as text.
  EXPECT_EQ(t->posts[2].body, U8(u8"pio & ﾋﾟｵ \U0001F600 笑顔 <br>"));
  std::optional<search::SavedThread> fallen = search::ReadSavedPosts(PageOf(kAnime));
  ASSERT_TRUE(fallen);
  EXPECT_EQ(fallen->state, ThreadState::Fallen);
  EXPECT_EQ(fallen->posts[0].day, 20231231);
  // A page without the program's marker is no saved thread.
  EXPECT_FALSE(search::ReadSavedPosts("<html><body>hello</body></html>"));
}

TEST(SearchSavedPosts, GrownPostsGoOnFromTheHeldMarkup) {
  Thread grown = kNews;
  grown.dat.push_back("名無しさん<><>2024/05/04(土) 00:00:00.00 ID:New1<>新しい 乙<>");
  grown.dat.push_back("名無しさん<><>2024/05/04(土) 00:00:01.00 ID:New2<>もう一つ<>");
  const std::string before = PostsMarkup(kNews.dat);
  const std::string after = PostsMarkup(grown.dat);
  const std::string added = after.substr(before.size());
  const std::string page = PageOf(grown);
  const std::string head = page.substr(0, page.find(after));
  const search::HeldPosts held = search::ReadSavedPosts(PageOf(kNews))->markup;
  const std::optional<search::SavedThread> whole = search::ReadSavedPosts(page);
  const std::optional<search::SavedThread> grew = search::ReadGrownPosts(head, added, held);
  ASSERT_TRUE(whole && grew);
  // What a later reading of the whole page compares against must be what it computes.
  EXPECT_EQ(grew->markup.bytes, whole->markup.bytes);
  EXPECT_EQ(grew->markup.hash, whole->markup.hash);
  EXPECT_TRUE(grew->tail_only);
  ASSERT_EQ(grew->posts.size(), 2u);
  EXPECT_EQ(grew->posts[0].number, 4);
  EXPECT_EQ(grew->posts[1].id, "New2");
  EXPECT_EQ(grew->title, whole->title);
  EXPECT_EQ(grew->board, whole->board);
  EXPECT_EQ(grew->key, whole->key);
  // And a whole reading with that markup held finds nothing new.
  const std::optional<search::SavedThread> again = search::ReadSavedPosts(page, &grew->markup);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->tail_only);
  EXPECT_TRUE(again->posts.empty());
  // Anything but whole posts is left to a reading of the page.
  for (const std::string& cut : {added.substr(0, added.size() - 3), added.substr(1), std::string()})
    EXPECT_FALSE(search::ReadGrownPosts(head, cut, held)) << cut.size();
}

TEST(SearchQuery, RefusesMalformedQueriesWithAReason) {
  const char8_t* kMalformed[] = {u8"\"abc",
                                 u8"ab\"c",
                                 u8"-",
                                 u8"",
                                 u8"  ",
                                 u8"-foo",
                                 u8"since:2024-13-01",
                                 u8"until:yesterday",
                                 u8"state:dead",
                                 u8"board:",
                                 u8"\"\"",
                                 u8"since:2024-05-02 until:2024-05-01 x"};
  for (const char8_t* text : kMalformed) {
    search::Query q;
    std::string why;
    const bool ok = search::ParseQuery(U8(text), q, why) && search::CheckQuery(q, why);
    EXPECT_FALSE(ok) << U8(text);
    EXPECT_FALSE(why.empty()) << U8(text);
  }
  search::Query q;
  std::string why;
  ASSERT_TRUE(search::ParseQuery(U8(u8"画像　\"ピオ が\" -乙 board:ニュ since:2024/05/01 state:live"), q, why)) << why;
  EXPECT_EQ(q.words, (std::vector<std::string>{U8(u8"画像"), U8(u8"ピオ が")}));
  EXPECT_EQ(q.excluded, std::vector<std::string>{U8(u8"乙")});
  EXPECT_EQ(q.board, U8(u8"ニュ"));
  EXPECT_EQ(q.since, 20240501);
  EXPECT_EQ(q.state, ThreadState::Live);
}

// Writes the thread's page where the index reads hits from (Save/<folder>/index.html).
std::string WritePageFile(const Thread& t) {
  fs::create_directories("Save/" + t.folder);
  const std::string page = PageOf(t);
  test::WriteNative("Save/" + t.folder + "/index.html", page);
  return page;
}

class SearchIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories("Cache");
    ASSERT_NE(index.Open(DataPath(FOLDER_CACHE, "search.db")), search::OpenResult::Failed);
    for (const Thread* t : {&kNews, &kAnime})
      ASSERT_TRUE(index.PutThread(t->folder, *search::ReadSavedPosts(WritePageFile(*t)), {1, 1}));
  }

  // "folder#number" of every hit, or "error" when the query could not run.
  std::set<std::string> Find(const char8_t* text) {
    search::Query q;
    std::string why;
    EXPECT_TRUE(search::ParseQuery(U8(text), q, why) && search::CheckQuery(q, why)) << U8(text);
    std::optional<std::vector<search::Hit>> hits = index.Find(q, 100);
    if (!hits) return {"error"};
    std::set<std::string> out;
    for (const search::Hit& h : *hits) out.insert(h.folder + "#" + std::to_string(h.number));
    return out;
  }

  test::ScratchDir scratch;
  search::Index index;
};

TEST_F(SearchIndexTest, FindsAnySubstringFoldedAndFiltered) {
  using S = std::set<std::string>;
  const struct {
    const char8_t* query;
    S found;
  } kCases[] = {
      {u8"乙", {"news1#2", "anime1#1"}},
      {u8"画像", {"news1#1"}},
      {u8"画", {"news1#1", "anime1#1"}},
      {u8"像を貼", {"news1#1"}},
      {u8"pio", {"news1#1", "news1#3", "anime1#2"}},
      {u8"ＰＩＯ", {"news1#1", "news1#3", "anime1#2"}},
      {u8"ﾋﾟｵ", {"news1#3", "anime1#2"}},
      {u8"ピオ", {"news1#3", "anime1#2"}},
      {u8"\U0001F600", {"news1#3"}},
      {u8"&", {"news1#3"}},
      {u8"<br>", {"news1#3"}},
      {u8"ピオのスレ", {}},  // the title is no post's text
      {u8"画 乙", {"anime1#1"}},
      {u8"\"乙女\"", {"anime1#1"}},
      {u8"\"女乙\"", {}},
      {u8"乙 -女", {"news1#2"}},
      {u8"\"ピオが\"", {"anime1#2"}},  // spaces in the text are passed over
      // A space in a phrase is found only where the text has one (full-width or a line break).
      {u8"\"ピオ が\"", {"anime1#2"}},
      {u8"\"画像 を\"", {}},
      {u8"\"貼ります　pio\"", {"news1#1"}},
      {u8"\"が 好き\"", {}},
      {u8"NOT", {"anime1#2"}},  // a word, never an operator
      {u8"pio board:アニメ", {"anime1#2"}},
      {u8"pio title:ﾋﾟｵ", {"news1#1", "news1#3"}},
      {u8"乙 trip:trip01", {"news1#2"}},
      {u8"乙 name:花子", {}},
      {u8"id:AbC123", {"news1#1", "news1#3"}},
      {u8"id:abc123", {}},
      {u8"pio since:2024-01-01 until:2024-05-02", {"news1#1", "anime1#2"}},
      {u8"乙 state:fallen", {"anime1#1"}},
      {u8"state:live -pio", {"news1#2"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(Find(c.query), c.found) << U8(c.query);
}

TEST_F(SearchIndexTest, SnippetMarksTheMatchAsWritten) {
  search::Query q;
  q.words = {U8(u8"ﾋﾟｵ")};
  std::optional<std::vector<search::Hit>> hits = index.Find(q, 10);
  ASSERT_TRUE(hits);
  ASSERT_EQ(hits->size(), 2u);
  // Newest thread first; the match as the post has it, between the marks.
  EXPECT_EQ((*hits)[0].folder, "anime1");
  EXPECT_NE((*hits)[0].snippet.find(U8(u8"\x01ピオ\x02")), std::string::npos) << (*hits)[0].snippet;
  EXPECT_NE((*hits)[1].snippet.find(U8(u8"\x01ﾋﾟｵ\x02")), std::string::npos) << (*hits)[1].snippet;
  EXPECT_EQ((*hits)[1].title, U8(u8"ピオのスレ"));
  EXPECT_EQ((*hits)[1].state, ThreadState::Live);
  // The post's fields as its page shows them.
  EXPECT_EQ((*hits)[1].number, 3);
  EXPECT_EQ((*hits)[1].name, U8(u8"名無しさん"));
  EXPECT_EQ((*hits)[1].date, U8(u8"2024/05/03(金) 12:00:00.00"));
  EXPECT_EQ((*hits)[1].id, "AbC123");
  EXPECT_EQ((*hits)[0].name, U8(u8"花子"));
}

TEST_F(SearchIndexTest, LongPostSnippetIsAWindowAroundTheMatch) {
  Thread t{"long1", "長文", "ニュース", PAGE_BE, {}};
  std::string body;
  for (int i = 0; i < 30; ++i) body += "あ";
  body += "目印 です";
  for (int i = 0; i < 30; ++i) body += "い";
  t.dat.push_back("名無しさん<><>2024/05/01(水) 10:00:00.00 ID:Long<>" + body + "<>");
  ASSERT_TRUE(index.PutThread(t.folder, *search::ReadSavedPosts(WritePageFile(t)), {1, 1}));
  search::Query q;
  q.words = {U8(u8"目印 で")};
  std::optional<std::vector<search::Hit>> hits = index.Find(q, 10);
  ASSERT_TRUE(hits);
  ASSERT_EQ(hits->size(), 1u);
  // 32 characters with the match in the middle, both cut ends marked.
  EXPECT_EQ((*hits)[0].snippet, U8(u8"…ああああああああああああああ\x01目印 で\x02すいいいいいいいいいいいいいい…"));
}

TEST_F(SearchIndexTest, PageChangedUnderTheIndexIsReadWhole) {
  // A longer head moves the posts in the file: the places the index kept no longer hold them.
  Thread renamed = kNews;
  renamed.title = "ピオのスレ、題名がずっと長くなった版";
  WritePageFile(renamed);
  search::Query q;
  q.words = {U8(u8"乙")};
  std::optional<std::vector<search::Hit>> hits = index.Find(q, 10);
  ASSERT_TRUE(hits);
  ASSERT_EQ(hits->size(), 2u);
  EXPECT_EQ((*hits)[1].folder, "news1");
  EXPECT_EQ((*hits)[1].name, U8(u8"名無し"));
  EXPECT_EQ((*hits)[1].trip, U8(u8"◆Trip01"));
  EXPECT_EQ((*hits)[1].snippet, U8(u8"\x01乙\x02です"));
  // A page gone leaves the hit with what the index knows.
  fs::remove_all("Save/anime1");
  hits = index.Find(q, 10);
  ASSERT_TRUE(hits);
  ASSERT_EQ(hits->size(), 2u);
  EXPECT_EQ((*hits)[0].number, 1);
  EXPECT_EQ((*hits)[0].title, U8(u8"アニメ実況"));
  EXPECT_EQ((*hits)[0].snippet, "");
}

// What the page writer does at each visit (the same posts byte for byte and new ones behind),
// and the index's reading of the page.
search::SavedThread ReadAgain(search::Index& index, const Thread& t) {
  const std::optional<search::HeldPosts> held = index.Held(t.folder);
  EXPECT_TRUE(held);
  return *search::ReadSavedPosts(WritePageFile(t), held ? &*held : nullptr);
}

TEST_F(SearchIndexTest, PageWrittenAgainAddsOnlyNewPostsOrReplacesChangedOnes) {
  Thread grown = kNews;
  grown.dat.push_back("名無しさん<><>2024/05/04(土) 00:00:00.00 ID:New1<>新しい書き込み 乙<>");
  search::SavedThread read = ReadAgain(index, grown);
  EXPECT_TRUE(read.tail_only);
  ASSERT_EQ(read.posts.size(), 1u);
  EXPECT_EQ(read.posts[0].number, 4);
  ASSERT_TRUE(index.PutThread("news1", read, {2, 2}));
  EXPECT_EQ(Find(u8"乙"), (std::set<std::string>{"news1#2", "news1#4", "anime1#1"}));
  EXPECT_EQ(index.PostCount(), 6);
  // The same page again adds nothing.
  read = ReadAgain(index, grown);
  EXPECT_TRUE(read.tail_only);
  EXPECT_TRUE(read.posts.empty());
  ASSERT_TRUE(index.PutThread("news1", read, {2, 2}));
  EXPECT_EQ(index.PostCount(), 6);
  // A post changed in place (an aborn): the thread is read whole and the old text goes.
  Thread changed = grown;
  changed.dat[1] = "あぼーん<>あぼーん<>あぼーん<>あぼーん<>";
  read = ReadAgain(index, changed);
  EXPECT_FALSE(read.tail_only);
  EXPECT_EQ(read.posts.size(), 4u);
  ASSERT_TRUE(index.PutThread("news1", read, {3, 3}));
  EXPECT_EQ(Find(u8"乙"), (std::set<std::string>{"news1#4", "anime1#1"}));
  EXPECT_EQ(index.PostCount(), 6);
  // Fewer posts than held (a thread read anew from its start) replaces them too.
  read = ReadAgain(index, kNews);
  EXPECT_FALSE(read.tail_only);
  ASSERT_TRUE(index.PutThread("news1", read, {4, 4}));
  EXPECT_EQ(index.PostCount(), 5);
  ASSERT_TRUE(index.DropThread("anime1"));
  EXPECT_EQ(Find(u8"乙"), (std::set<std::string>{"news1#2"}));
  EXPECT_EQ(Find(u8"\"ピオ が\""), (std::set<std::string>{}));
  EXPECT_EQ(Find(u8"好き"), (std::set<std::string>{}));
  EXPECT_EQ(index.Stamps(), (std::map<std::string, search::PageStamp>{{"news1", {4, 4}}}));
}

TEST(SearchIndexFile, DamagedOrOtherLayoutIsBuiltAnew) {
  test::ScratchDir scratch;
  fs::create_directories("Cache");
  const std::string path = DataPath(FOLDER_CACHE, "search.db");
  {
    search::Index index;
    ASSERT_EQ(index.Open(path), search::OpenResult::Created);
    ASSERT_TRUE(index.PutThread("news1", *search::ReadSavedPosts(PageOf(kNews)), {1, 1}));
  }
  {
    search::Index index;
    ASSERT_EQ(index.Open(path), search::OpenResult::Opened);
    EXPECT_EQ(index.PostCount(), 3);
  }
  test::WriteNative("Cache/search.db", std::string(8192, 'x'));
  {
    search::Index index;
    EXPECT_EQ(index.Open(path), search::OpenResult::Created);
    EXPECT_EQ(index.PostCount(), 0);
    ASSERT_TRUE(index.PutThread("news1", *search::ReadSavedPosts(PageOf(kNews)), {1, 1}));
  }
  // A file of another layout.
  std::string bytes = test::ReadNative("Cache/search.db");
  {
    search::Index index;
    ASSERT_EQ(index.Open(path), search::OpenResult::Opened);
  }
  // user_version sits at byte 60 of the file's header.
  bytes = test::ReadNative("Cache/search.db");
  bytes[63] = static_cast<char>(search::kIndexVersion + 1);
  test::WriteNative("Cache/search.db", bytes);
  search::Index index;
  EXPECT_EQ(index.Open(path), search::OpenResult::Created);
  EXPECT_EQ(index.PostCount(), 0);
}

constexpr PageWrittenHook kSearchWrites = &SearchPageWritten;
constexpr ArchiveFoldersHook kSearchFolders = &SearchFoldersChanged;
constexpr PageGrownHook kSearchGrows = &SearchPageGrown;

// The program's index as the resident keeps it: page writes, archive operations, the start.
class SearchJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories("Cache");
    fs::create_directories("Save");
  }
  void TearDown() override { StopSearchIndex(); }
  static void Write(const Thread& t) {
    fs::create_directories("Save/" + t.folder);
    WriteThreadPage(HeaderOf(t), PostsMarkup(t.dat), t.mode);
  }
  static SearchOutcome Search(const char8_t* text) {
    SearchRequest r;
    r.text = U8(text);
    return RunSearch(r);
  }
  static std::set<std::string> Found(const char8_t* text) {
    std::set<std::string> out;
    for (const search::Hit& h : Search(text).hits) out.insert(h.folder + "#" + std::to_string(h.number));
    return out;
  }

  test::ScratchDir scratch;
};

TEST_F(SearchJobsTest, FollowsPageWritesAndArchiveOperations) {
  Write(kNews);  // before the index follows: the start's sync reads it
  SyncSearchIndexNow();
  PageWrittenHookScope hook(&kSearchWrites);
  Write(kAnime);
  EXPECT_EQ(Found(u8"乙"), (std::set<std::string>{"news1#2", "anime1#1"}));
  fs::remove_all("Save/anime1");
  SearchFoldersChanged({"anime1"});
  EXPECT_EQ(Found(u8"乙"), (std::set<std::string>{"news1#2"}));
  SearchOutcome none = Search(u8"存在しない言葉");
  EXPECT_EQ(none.kind, SearchOutcome::Kind::NoneFound);
  SearchOutcome bad = Search(u8"\"open");
  EXPECT_EQ(bad.kind, SearchOutcome::Kind::Malformed);
  EXPECT_FALSE(bad.why.empty());
}

// Bytes this process has read through the system so far.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// A clock standing still, so the head keeps its length from the write to the growth.
class StillClock : public platform::ClockSource {
 public:
  std::uint32_t Tick() override { return 1000; }
  platform::LocalTime Local() override { return {2024, 5, 4, 12, 30, 0, 0}; }
};

TEST_F(SearchJobsTest, AGrownPageIsIndexedByItsNewPostsWithoutReadingThePage) {
  StillClock still;
  platform::ClockScope clock(&still);
  Thread big = kNews;
  for (int i = 0; i < 3000; ++i)
    big.dat.push_back("名無しさん<><>2024/05/03(金) 12:00:00.00 ID:Many<>同じような書き込みがたくさん続きます<>");
  fs::create_directories("Save/" + big.folder);
  const std::string body = PostsMarkup(big.dat);
  const std::optional<PagePlace> place = WriteThreadPage(HeaderOf(big), body, PAGE_BE);
  ASSERT_TRUE(place);
  SyncSearchIndexNow();
  Thread grown = big;
  grown.dat.push_back("名無しさん<><>2024/05/04(土) 00:00:00.00 ID:New1<>伸びた先の一言<>");
  const std::string added = PostsMarkup(grown.dat).substr(body.size());
  const std::size_t page_size = fs::file_size("Save/news1/index.html");
  PageGrownHookScope hook(&kSearchGrows);
  const long long read_before = BytesRead();
  ASSERT_TRUE(GrowThreadPage(HeaderOf(grown), *place, body.substr(body.size() - 64), added));
  const long long read = BytesRead() - read_before;
  ASSERT_GE(read_before, 0);
  EXPECT_LT(read, static_cast<long long>(page_size / 4)) << "of a page of " << page_size << " bytes";
  EXPECT_EQ(Found(u8"伸びた先"), (std::set<std::string>{"news1#3004"}));
  // Hits are read from where the index saw their posts, not from the whole page.
  const long long search_before = BytesRead();
  const SearchOutcome grown_hit = Search(u8"伸びた先");
  const long long search_read = BytesRead() - search_before;
  ASSERT_EQ(grown_hit.hits.size(), 1u);
  EXPECT_EQ(grown_hit.hits[0].snippet, U8(u8"\x01伸びた先\x02の一言"));
  EXPECT_EQ(grown_hit.hits[0].id, "New1");
  EXPECT_LT(search_read, static_cast<long long>(page_size / 4)) << "of a page of " << page_size << " bytes";
  // The same answers as an index built from the page.
  const std::set<std::string> thanks = Found(u8"乙");
  EXPECT_EQ(thanks, (std::set<std::string>{"news1#2"}));
  StopSearchIndex();
  fs::remove("Cache/search.db");
  SyncSearchIndexNow();
  EXPECT_EQ(Found(u8"伸びた先"), (std::set<std::string>{"news1#3004"}));
  EXPECT_EQ(Found(u8"乙"), thanks);
}

TEST_F(SearchJobsTest, ArchiveOperationsTakeTheirFoldersOut) {
  Thread skipped = kAnime;
  skipped.mode = PAGE_SKIP;
  Write(kNews);
  Write(skipped);
  SyncSearchIndexNow();
  ArchiveFoldersHookScope hook(&kSearchFolders);
  ArchiveRequest request;
  request.op = ArchiveOp::DeleteSkipped;
  StatusPort quiet;
  const ArchiveOutcome outcome = RunArchive(request, quiet);
  ASSERT_EQ(outcome.done, std::vector<std::string>{"anime1"});
  EXPECT_EQ(Found(u8"乙"), (std::set<std::string>{"news1#2"}));
}

TEST_F(SearchJobsTest, StartCatchesUpWithWhatTheIndexMissed) {
  Write(kNews);
  Write(kAnime);
  SyncSearchIndexNow();
  StopSearchIndex();
  // While no index follows (a kill between a page write and its index update): a thread grows,
  // one is deleted, one is new.
  Thread grown = kNews;
  grown.dat.push_back("名無しさん<><>2024/05/04(土) 00:00:00.00 ID:New1<>追加された乙<>");
  Write(grown);
  fs::remove_all("Save/anime1");
  Thread added = kAnime;
  added.folder = "anime2";
  Write(added);
  StartSearchIndex();
  for (int i = 0; i < 3000 && SearchIndexBuilding(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(SearchIndexBuilding());
  const std::set<std::string> after = Found(u8"乙");
  EXPECT_EQ(after, (std::set<std::string>{"news1#2", "news1#4", "anime2#1"}));
  // The same as an index built from nothing.
  StopSearchIndex();
  fs::remove("Cache/search.db");
  SyncSearchIndexNow();
  EXPECT_EQ(Found(u8"乙"), after);
}

TEST_F(SearchJobsTest, PagesWrittenWhileTheStartBuildsAreAllHeld) {
  for (int i = 0; i < 40; ++i) {
    Thread t = kAnime;
    t.folder = "old" + std::to_string(i);
    Write(t);
  }
  PageWrittenHookScope hook(&kSearchWrites);
  StartSearchIndex();
  // The patrol goes on writing pages and the user searches while the start's build runs.
  for (int i = 0; i < 20; ++i) {
    Thread t = kNews;
    t.folder = "new" + std::to_string(i);
    Write(t);
    static_cast<void>(Search(u8"乙"));
  }
  for (int i = 0; i < 3000 && SearchIndexBuilding(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(SearchIndexBuilding());
  SearchRequest all;
  all.text = U8(u8"乙");
  all.limit = 1000;
  const std::size_t held = RunSearch(all).hits.size();
  EXPECT_EQ(held, 40u + 20u);
  StopSearchIndex();
  fs::remove("Cache/search.db");
  SyncSearchIndexNow();
  EXPECT_EQ(RunSearch(all).hits.size(), held);
}

TEST_F(SearchJobsTest, ResultsPageLinksEveryHitToItsPost) {
  Thread odd = kNews;
  odd.folder = "ピオ &#スレ 100%";
  fs::create_directories("Save/" + platform::Utf8FromSjis(odd.folder));
  WriteThreadPage(HeaderOf(odd), PostsMarkup(odd.dat), odd.mode);
  SyncSearchIndexNow();
  SearchOutcome found = Search(u8"乙");
  ASSERT_EQ(found.kind, SearchOutcome::Kind::Found);
  ASSERT_TRUE(found.page_written);
  const std::string page = test::ReadNative("Save/search.html");
  EXPECT_NE(page.find("href=\"%E3%83%94%E3%82%AA%20%26%23%E3%82%B9%E3%83%AC%20100%25/index.html#%23r2\""),
            std::string::npos)
      << page;
  EXPECT_NE(page.find(U8(u8"<mark>乙</mark>です")), std::string::npos);
  EXPECT_NE(page.find(U8(u8"ピオのスレ &gt;&gt;2")), std::string::npos);
  // Markup the server wrote as text (decoded from the page's references) stays text here.
  ASSERT_EQ(Search(u8"笑顔").kind, SearchOutcome::Kind::Found);
  const std::string text_page = test::ReadNative("Save/search.html");
  EXPECT_NE(text_page.find(U8(u8"<mark>笑顔</mark> &lt;br&gt;")), std::string::npos) << text_page;
  EXPECT_EQ(text_page.find("<br>"), std::string::npos) << text_page;
}

// A field's value is one filter whole: a space in it does not end it and leave the rest as a
// word to find.
TEST(SearchFilters, EachFieldIsOneWholeFilter) {
  SearchRequest r;
  std::string why;
  ASSERT_TRUE(
      SetSearchFilters({.board = U8(u8"ニュース 速報"), .name = U8(u8"名無し さん"), .id = "AbC123"}, r.filters, why))
      << why;
  EXPECT_EQ(r.filters.board, search::FoldText(U8(u8"ニュース 速報")));
  EXPECT_EQ(r.filters.name, search::FoldText(U8(u8"名無し さん")));
  EXPECT_EQ(r.filters.id, "AbC123");
  EXPECT_TRUE(r.filters.words.empty());
  EXPECT_TRUE(SetSearchFilters({.name = U8(u8"◆Trip01")}, r.filters, why));
  EXPECT_EQ(r.filters.trip, search::FoldText(U8(u8"◆Trip01")));
  // A value given empty or malformed is refused with a reason; none given filters nothing.
  for (const SearchFilterFields& bad :
       {SearchFilterFields{.board = ""}, SearchFilterFields{.since = "someday"}, SearchFilterFields{.state = "gone"}}) {
    why.clear();
    search::Query q;
    EXPECT_FALSE(SetSearchFilters(bad, q, why));
    EXPECT_FALSE(why.empty());
  }
}

namespace sw = search_window;

// The search window over the same archive: its fields make the request, the list and the
// status line show the outcome, and a chosen hit asks the browser for its page at the post.
class SearchWindowTest : public SearchJobsTest {
 protected:
  void SetUp() override {
    SearchJobsTest::SetUp();
    Write(kNews);
    Write(kAnime);
    SyncSearchIndexNow();
    ui.CreateWindowFrom(ui::Slot::Search, ui::SearchWindowSpec());
    InitSearchWindow();
  }
  struct Fields {
    const char *query, *board, *name, *id, *since, *until;
  };
  void Ask(const Fields& f) {
    const std::pair<int, const char*> fields[] = {{sw::kQuery, f.query}, {sw::kBoard, f.board}, {sw::kName, f.name},
                                                  {sw::kId, f.id},       {sw::kSince, f.since}, {sw::kUntil, f.until}};
    for (const auto& [id, text] : fields) ui.SetText(ui::Slot::Search, id, text);
    OnSearchAsked();
  }
  std::vector<std::string> Listed() { return ui.ListItems(ui::Slot::Search, sw::kResults); }
  std::string Status() { return ui.GetText(ui::Slot::Search, sw::kStatus); }
  // The listed hits as "folder#number", read back from the pages a choice of each opens.
  std::set<std::string> Chosen() {
    std::set<std::string> out;
    for (int i = 0; i < static_cast<int>(Listed().size()); ++i) {
      ui.ListSetSelection(ui::Slot::Search, sw::kResults, i);
      EXPECT_TRUE(OnSearchHitChosen());
      const std::string page = ui.OpenedPages().back();
      const std::size_t folder_end = page.find("\\index.html#n");
      const std::size_t folder_start = page.rfind('\\', folder_end - 1) + 1;
      if (folder_end == std::string::npos) ADD_FAILURE() << page;
      else out.insert(page.substr(folder_start, folder_end - folder_start) + "#" + page.substr(folder_end + 13));
    }
    return out;
  }
  static constexpr Fields kNone{"", "", "", "", "", ""};

  test::TestUi ui{false};
};

TEST_F(SearchWindowTest, ListsTheHitsAndOpensTheChosenOneAtItsPost) {
  Ask({"乙", "", "", "", "", ""});
  const std::vector<std::string> listed = Listed();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(Status(), "2件見つかったよ。");
  const auto news = std::find_if(listed.begin(), listed.end(),
                                 [](const std::string& l) { return l.rfind("ピオのスレ >>2  2024/05/02", 0) == 0; });
  ASSERT_NE(news, listed.end()) << listed[0] << "\n" << listed[1];
  EXPECT_NE(news->find("[乙]です"), std::string::npos) << *news;
  EXPECT_FALSE(OnSearchHitChosen());  // nothing selected yet
  EXPECT_TRUE(ui.OpenedPages().empty());
  ui.ListSetSelection(ui::Slot::Search, sw::kResults, static_cast<int>(news - listed.begin()));
  ASSERT_TRUE(OnSearchHitChosen());
  EXPECT_EQ(ui.OpenedPages(), std::vector<std::string>{DataPath(FOLDER_SAVE, "news1\\index.html") + "#n2"});
  EXPECT_TRUE(fs::exists("Save/search.html"));  // the results page, as the console's search writes it
  // A search that finds nothing leaves no earlier hit to open.
  Ask({"存在しない言葉", "", "", "", "", ""});
  EXPECT_TRUE(Listed().empty());
  EXPECT_EQ(Status(), "見つからなかったよ。");
  ui.ListSetSelection(ui::Slot::Search, sw::kResults, 0);
  EXPECT_FALSE(OnSearchHitChosen());
  EXPECT_EQ(ui.OpenedPages().size(), 1u);
}

TEST_F(SearchWindowTest, EachFilterFieldNarrowsTheHits) {
  struct Case {
    const char* what;
    Fields fields;
    std::set<std::string> found;
  };
  const Case cases[] = {
      {"words alone", {"乙", "", "", "", "", ""}, {"news1#2", "anime1#1"}},
      {"board", {"乙", "アニメ", "", "", "", ""}, {"anime1#1"}},
      {"name", {"乙", "", "太郎", "", "", ""}, {"anime1#1"}},
      {"a name with the trip mark is a trip", {"乙", "", "◆Trip01", "", "", ""}, {"news1#2"}},
      {"ID without words", {"", "", "", "AbC123", "", ""}, {"news1#1", "news1#3"}},
      {"folded words", {"ピオ", "", "", "", "", ""}, {"news1#3", "anime1#2"}},
      {"days from and to", {"ピオ", "", "", "", "2024-01-01", "2024/05/02"}, {"anime1#2"}},
      {"spaces only filter nothing", {"乙", "  ", "　", "", "", ""}, {"news1#2", "anime1#1"}},
      {"spaces around a value are not part of it", {"", "", "", " AbC123　", "", ""}, {"news1#1", "news1#3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ask(c.fields);
    EXPECT_EQ(Chosen(), c.found);
  }
}

TEST_F(SearchWindowTest, AListCutAtItsLimitSaysMoreMayMatch) {
  Thread many{"many1", "長いスレ", "ニュース", PAGE_BE, {}};
  for (int k = 1; k <= 101; ++k)
    many.dat.push_back("名無しさん<><>2024/05/01(水) 10:00:00.00 ID:Id<>目印 " + std::to_string(k) + "<>");
  Write(many);
  SyncSearchIndexNow();
  Ask({"目印", "", "", "", "", ""});
  EXPECT_EQ(Listed().size(), 100u);
  EXPECT_EQ(Status(), "100件以上見つかったよ。新しいスレから100件を並べたよ。");
}

TEST_F(SearchWindowTest, AQueryThatCannotBeAskedSaysWhyAndListsNothing) {
  Ask({"乙", "", "", "", "", ""});
  ASSERT_EQ(Listed().size(), 2u);
  const Fields refused[] = {kNone, {"乙", "", "", "", "someday", ""}, {"乙", "", "", "", "2024-05-02", "2024-05-01"}};
  for (const Fields& f : refused) {
    SCOPED_TRACE(f.since);
    Ask(f);
    EXPECT_TRUE(Listed().empty());
    EXPECT_NE(Status(), "");
    EXPECT_EQ(Status().find("件見つかった"), std::string::npos) << Status();
  }
}

// With PIO_SEARCH_OUT set to a folder, leaves <folder>/Save with a long program-written page
// and the results page of a search that finds its post 150 (tests/browser/run.sh).
TEST(SearchFixture, WriteForTheBrowserSuite) {
  const char* out = std::getenv("PIO_SEARCH_OUT");
  if (out == nullptr || *out == '\0') GTEST_SKIP() << "PIO_SEARCH_OUT not set";
  fs::remove_all(out);
  fs::create_directories(std::string(out) + "/Cache");
  fs::create_directories(std::string(out) + "/Save");
  const fs::path previous = fs::current_path();
  fs::current_path(out);
  Thread t{"長いスレ #1 100%", "長いスレ", "ニュース", PAGE_BE, {}};
  for (int k = 1; k <= 200; ++k)
    t.dat.push_back("名無しさん<><>2024/05/01(水) 10:00:00.00 ID:Id<>書き込み" + std::to_string(k) +
                    (k == 150 ? " 目印はここ" : "") + " <br> 二行目<br>三行目<>");
  fs::create_directories("Save/" + platform::Utf8FromSjis(t.folder));
  WriteThreadPage(HeaderOf(t), PostsMarkup(t.dat), t.mode);
  SyncSearchIndexNow();
  SearchRequest r;
  r.text = U8(u8"目印");
  const SearchOutcome found = RunSearch(r);
  StopSearchIndex();
  fs::current_path(previous);
  ASSERT_EQ(found.kind, SearchOutcome::Kind::Found);
  ASSERT_TRUE(found.page_written);
}

}  // namespace
}  // namespace pio
