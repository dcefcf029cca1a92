// TainakaRitsu's pass: subject lists from the fake BBS, keyword and NG tests, new records.
#include <set>
#include <string>
#include <vector>

#include "boards/board_jobs.h"
#include "boards/search.h"
#include "boards_fixture.h"
#include "net/http.h"
#include "platform/fs.h"
#include "runtime/messages.h"
#include "store/tracked_list.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"
#include "support/nginx_server.h"
#include "support/scratch_dir.h"

namespace pio::test {
namespace {

class SearchTest : public BoardsTest {
 protected:
  std::string BoardUrl(const std::string& board) { return bbs_.Url("/" + board + "/"); }
  std::string ThreadUrl(const std::string& board, const std::string& key) {
    return bbs_.Url("/test/read.cgi/" + board + "/" + key + "/");
  }
  void ServeSubjects(const std::string& board, const std::string& text) {
    bbs_.SetBody("/" + board + "/subject.txt", text);
  }
  void AddBoard(const std::string& file, const BoardRecord& record) {
    ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, file, record.Bytes(), 0));
  }
  std::vector<TrackedThreadHeader> TrackedRecords() {
    std::vector<TrackedThreadHeader> out;
    for (const std::string& name : CacheFiles(".cch")) {
      std::string bytes = ReadDataFile(FOLDER_CACHE, name).value();
      EXPECT_EQ(bytes.size(), TrackedThreadHeader::kSize) << name;
      out.push_back(TrackedThreadHeader::Decode(bytes));
    }
    return out;
  }
  int TrackedCountPosts() {
    int n = 0;
    for (const ThreadMessage& m : Drain(Worker::NagatoYuki))
      if (m.msg == TM_TRACKED_COUNT && m.wparam == 1) ++n;
    return n;
  }

  FakeBbs bbs_;
};

TEST(SubjectLineTest, SplitsKeyAndTitle) {
  struct Case {
    const char* line;
    bool ok;
    const char* key;
    const char* title;
  } cases[] = {
      {"1234567890.dat<>タイトル (123)\n", true, "1234567890", "タイトル"},
      {"1234567890.dat<>顔文字(´・ω・) その2 (45)\n", true, "1234567890", "顔文字(´・ω・) その2"},
      {"1234567890.dat<>詰まった題(7)\n", true, "1234567890", "詰まった題"},  // the last kana stays whole
      {"1234567890.dat<>括弧なし\n", false, "", ""},
      {"1234567890.dat(1)<>括弧が前 \n", false, "", ""},
      {"1234567890.dat タイトル (1)\n", false, "", ""},
      {".dat<>キーなし (1)\n", false, "", ""},
  };
  for (const Case& c : cases) {
    SubjectLine out;
    EXPECT_EQ(ParseSubjectLine(c.line, out), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(out.key, c.key);
      EXPECT_EQ(out.title, c.title);
    }
  }
}

TEST_F(SearchTest, AllKeywordsAndNoNgWordMakeANewThread) {
  ServeSubjects("news", "100.dat<>A only (1)\n200.dat<>A and B (2)\n300.dat<>A B and C (3)\n400.dat<>B alone (4)\n");
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"A", "B"}, {"C"}));

  RunSearchPass();

  std::vector<TrackedThreadHeader> records = TrackedRecords();
  ASSERT_EQ(records.size(), 1u);
  const TrackedThreadHeader& r = records[0];
  const std::string address = ThreadUrl("news", "200");
  EXPECT_EQ(r.header_size, 504);
  EXPECT_EQ(r.thread_url, address);
  EXPECT_EQ(r.dat_url, bbs_.Url("/news/dat/200.dat"));
  EXPECT_EQ(r.title, "A and B");
  EXPECT_EQ(r.folder, "A and B");
  EXPECT_EQ(r.link_file, "20090101000000001.ita");
  EXPECT_EQ(r.board_name, "ニュース速報");
  EXPECT_EQ(r.origin, ThreadOrigin::Search);
  EXPECT_EQ(r.res_count, 0);
  EXPECT_FALSE(r.stop_flag);
  EXPECT_EQ(TrackedListText(), address);
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "news.sjt"), bbs_.Body("/news/subject.txt"));
  EXPECT_NE(RitsuPane().find("完了\r\n　1本の新着スレッド\r\n終わった！\r\n"), std::string::npos) << RitsuPane();
}

TEST_F(SearchTest, BoardsAndKeysThatAreNoPlainFileNamesAreSkippedSilently) {
  // Keys name the raw dat copies and board names the subject caches.
  ServeSubjects("news",
                "100.dat<>A good (1)\na\\b.dat<>A backslash (2)\nx/y.dat<>A slash (3)\n"
                "con.dat<>A device (4)\nq?.dat<>A query (5)\n");
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"A"}));
  // A board registered before names were checked: its subject cache would be Save\pwn.sjt.
  bbs_.SetBody("/..\\Save\\pwn/subject.txt", "500.dat<>A escaped (5)\n");
  AddBoard("20090101000000002.ita", BoardRecordFor(BoardUrl("..\\Save\\pwn"), "変な板", {"A"}));

  RunSearchPass();

  std::vector<TrackedThreadHeader> records = TrackedRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].thread_url, ThreadUrl("news", "100"));
  EXPECT_EQ(TrackedListText(), ThreadUrl("news", "100"));
  EXPECT_EQ(bbs_.RequestCount("/..\\Save\\pwn/subject.txt"), 0u);
  EXPECT_EQ(CacheFiles(".sjt"), std::vector<std::string>{"news.sjt"});
  EXPECT_TRUE(NamesIn("Save").empty());
  EXPECT_EQ(NamesIn("."), (std::set<std::string>{"Cache", "NG", "Save"}));
  EXPECT_NE(RitsuPane().find("完了\r\n　1本の新着スレッド\r\n終わった！\r\n"), std::string::npos) << RitsuPane();
}

TEST_F(SearchTest, KeywordsAreTestedOverTheWholeLineOfTheMatchOnly) {
  // The first line counts from the cache's first byte, key included; a keyword on the
  // neighbouring line does not count.
  ServeSubjects("news", "100.dat<>A first (1)\n200.dat<>B second (2)\n300.dat<>A third (3)\n");
  ServeSubjects("live", "400.dat<>B before (4)\n500.dat<>A after (5)\n600.dat<>C (6)\n");
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"A", "100"}));
  AddBoard("20090101000000002.ita", BoardRecordFor(BoardUrl("live"), "実況", {"A", "B"}));

  RunSearchPass();

  std::vector<TrackedThreadHeader> records = TrackedRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].thread_url, ThreadUrl("news", "100"));
  EXPECT_EQ(records[0].title, "A first");
}

// Every match in one line gives that line: it is examined once and the search goes on after
// it, so a hostile list of one long line holding the keyword everywhere costs one pass over
// it, and the lines after it are still found.
TEST_F(SearchTest, ALineMatchingManyTimesIsExaminedOnce) {
  std::string huge = "100.dat<>";
  while (huge.size() < 256 * 1024) huge += "ピオピオ";
  ServeSubjects("news", huge + " (1)\n200.dat<>ピオ ピオ (2)\n300.dat<>B (3)\n400.dat<>Bピオ (4)");
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"ピオ"}));

  RunSearchPass();

  EXPECT_EQ(TrackedRecords().size(), 3u);
  EXPECT_EQ(TrackedListText(), ThreadUrl("news", "100") + ThreadUrl("news", "200") + ThreadUrl("news", "400"));
}

TEST_F(SearchTest, BoardRegisteredTwiceIsDownloadedOnceAndSearchedTwice) {
  ServeSubjects("news", "100.dat<>りんご (1)\n200.dat<>みかん (2)\n");
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"りんご"}));
  AddBoard("20090101000000002.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"みかん"}));

  RunSearchPass();

  EXPECT_EQ(bbs_.RequestCount("/news/subject.txt"), 1u);
  std::vector<TrackedThreadHeader> records = TrackedRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(TrackedListText(), ThreadUrl("news", "100") + ThreadUrl("news", "200"));
}

TEST_F(SearchTest, TrackedThreadGivesNoRecord) {
  ServeSubjects("news", "100.dat<>りんご (1)\n");
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"りんご"}));
  SetTrackedListText(ThreadUrl("news", "100"));

  RunSearchPass();

  EXPECT_TRUE(CacheFiles(".cch").empty());
  EXPECT_EQ(TrackedCountPosts(), 0);
  EXPECT_NE(RitsuPane().find("完了\r\n　新着スレなし\r\n"), std::string::npos) << RitsuPane();
}

TEST_F(SearchTest, ThreeNewThreadsAreCountedAndAnnounced) {
  // The keyword "dat" is in every line's key part, so every thread matches; a line with the
  // keyword twice is looked at twice but recorded once.
  ServeSubjects("news", "100.dat<>一 (1)\n200.dat<>二 dat dat (2)\n300.dat<>三 (3)");
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"dat"}));

  RunSearchPass();

  std::vector<TrackedThreadHeader> records = TrackedRecords();
  ASSERT_EQ(records.size(), 3u);
  std::vector<std::string> titles;
  for (const TrackedThreadHeader& r : records) titles.push_back(r.title);
  EXPECT_EQ(titles, (std::vector<std::string>{"一", "二 dat dat", "三"}));
  EXPECT_EQ(TrackedCountPosts(), 3);
  EXPECT_NE(RitsuPane().find("完了\r\n　3本の新着スレッド\r\n"), std::string::npos) << RitsuPane();
}

TEST_F(SearchTest, SecondRequestWithinAMinuteIsRefused) {
  ServeSubjects("news", "100.dat<>りんご (1)\n");
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"みかん"}));

  RunSearchPass();
  ASSERT_EQ(bbs_.RequestCount("/news/subject.txt"), 1u);
  std::string first = RitsuPane();

  clock_.tick += 30000;
  RunSearchPass();
  EXPECT_EQ(bbs_.RequestCount("/news/subject.txt"), 1u);
  EXPECT_EQ(RitsuPane().substr(first.size()), "仕事するよ！\r\n　残念、過剰なリロードは禁止。\r\n終わった！\r\n");

  clock_.tick += 30000;  // a full minute after the first pass
  RunSearchPass();
  EXPECT_EQ(bbs_.RequestCount("/news/subject.txt"), 2u);
}

TEST_F(SearchTest, ErrorAnswerKeepsTheLastGoodSubjectList) {
  const std::string good = "100.dat<>りんご (1)\n";
  ServeSubjects("news", good);
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"みかん"}));
  DownloadSubjects();
  ASSERT_EQ(ReadDataFile(FOLDER_CACHE, "news.sjt"), good);

  bbs_.SetBody("/news/subject.txt", "<html><body>503 Service Unavailable</body></html>", "text/html", 503);
  DownloadSubjects();
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "news.sjt"), good);

  // The old list is still searched.
  AddBoard("20090101000000002.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"りんご"}));
  EXPECT_EQ(SearchNewThreads(), 1);
}

// The status decides before the content: an error page never replaces the list, even one
// that reads like a list (its threads are not the board's).
TEST_F(SearchTest, AnErrorAnswerThatReadsLikeAListIsNotTaken) {
  const std::string good = "100.dat<>りんご (1)\n";
  ServeSubjects("news", good);
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"みかん"}));
  DownloadSubjects();
  ASSERT_EQ(ReadDataFile(FOLDER_CACHE, "news.sjt"), good);
  for (int status : {404, 410, 403, 500, 206}) {
    SCOPED_TRACE(status);
    bbs_.SetBody("/news/subject.txt", "900.dat<>みかん (1)\n", "text/plain", status);
    DownloadSubjects();
    EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "news.sjt"), good);
    EXPECT_EQ(SearchNewThreads(), 0);
  }
}

TEST_F(SearchTest, LinesWithoutCountOrFirstKeywordAreNotRecorded) {
  ServeSubjects("news", "100.dat<>りんご\n200.dat<>りんご (2)\n");
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"りんご"}));
  AddBoard("20090101000000002.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {}));  // keyword 1 empty

  RunSearchPass();

  std::vector<TrackedThreadHeader> records = TrackedRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].thread_url, ThreadUrl("news", "200"));
}

TEST_F(SearchTest, TitleOfAnExistingFolderGetsTheFirstFreePartNumber) {
  ASSERT_TRUE(platform::MakeDirectory("Save\\T"));
  ASSERT_TRUE(platform::MakeDirectory("Save\\TPart_1"));
  ServeSubjects("news", "100.dat<>T (1)\n");
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"T"}));

  RunSearchPass();

  std::vector<TrackedThreadHeader> records = TrackedRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, "T");
  EXPECT_EQ(records[0].folder, "TPart_2");
}

// An unchanged subject list is asked for with its date and answered 304 without a body; the
// search runs on the cache exactly as on a fresh download (here it finds again a thread whose
// tracking ended meanwhile). A server that ignores the date gives the same results.
TEST_F(SearchTest, UnchangedSubjectListIsNotDownloadedAgain) {
  for (bool ignoring : {false, true}) {
    SCOPED_TRACE(ignoring ? "server ignores If-Modified-Since" : "server answers 304");
    bbs_.SetIgnoreConditions(ignoring);
    for (const std::string& name : CacheFiles("")) DeleteDataFile(FOLDER_CACHE, name);
    SetTrackedListText("");
    const std::string list = "100.dat<>りんご (1)\n200.dat<>みかん (2)\n";
    ServeSubjects("news", list);
    AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"りんご"}));
    DownloadSubjects();
    EXPECT_EQ(SearchNewThreads(), 1);
    ASSERT_TRUE(ServerTimeOfDataFile(FOLDER_CACHE, "news.sjt").has_value());

    // The tracking ended: record gone, address no longer listed.
    for (const std::string& name : CacheFiles(".cch")) DeleteDataFile(FOLDER_CACHE, name);
    SetTrackedListText("");
    bbs_.ClearRequests();
    DownloadSubjects();
    std::vector<RecordedRequest> requests = bbs_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].HasHeader("If-Modified-Since"));
    EXPECT_EQ(requests[0].status, ignoring ? 200 : 304);
    if (!ignoring) {
      EXPECT_EQ(bbs_.BodyBytesSent(), 0u);
    }
    EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "news.sjt"), list);
    EXPECT_EQ(SearchNewThreads(), 1);
    EXPECT_EQ(TrackedListText(), ThreadUrl("news", "100"));

    // A changed list is downloaded and searched.
    ServeSubjects("news", list + "300.dat<>りんごジュース (3)\n");
    bbs_.ClearRequests();
    DownloadSubjects();
    ASSERT_EQ(bbs_.Requests().size(), 1u);
    EXPECT_EQ(bbs_.Requests()[0].status, 200);
    EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "news.sjt"), list + "300.dat<>りんごジュース (3)\n");
    EXPECT_EQ(SearchNewThreads(), 1);
    EXPECT_EQ(TrackedListText(), ThreadUrl("news", "100") + ThreadUrl("news", "300"));
  }
  bbs_.SetIgnoreConditions(false);
}

// No date is sent for a cache whose time the program did not take from the server (written
// before dates were kept), nor for a cache two boards share (it may hold the other's list).
TEST_F(SearchTest, SubjectListIsAskedForWithoutADateWhenTheCacheMayNotBeItsOwn) {
  ServeSubjects("news", "100.dat<>りんご (1)\n");
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "news.sjt", "100.dat<>りんご (1)\n", 0));
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"りんご"}));
  DownloadSubjects();
  ASSERT_EQ(bbs_.Requests().size(), 1u);
  EXPECT_FALSE(bbs_.Requests()[0].HasHeader("If-Modified-Since"));

  // The same board name on another host: one cache for both.
  const std::string other = "http://localhost:" + std::to_string(bbs_.port()) + "/news/";
  AddBoard("20090101000000002.ita", BoardRecordFor(other, "ニュース速報2", {"みかん"}));
  bbs_.ClearRequests();
  DownloadSubjects();
  ASSERT_EQ(bbs_.Requests().size(), 2u);
  for (const RecordedRequest& r : bbs_.Requests()) EXPECT_FALSE(r.HasHeader("If-Modified-Since"));
}

// A list's date goes back to the server as If-Modified-Since, and a server answers 304 while
// its list is dated no later than that: a date ahead of the clock would hide every new thread
// until that day. Up to a day ahead (a server clock a little off) it is kept; further ahead it
// is not, the list is used all the same and the next pass asks without a date.
TEST_F(SearchTest, SubjectListDatedAheadOfTheClockIsNotAskedForWithItsDate) {
  const std::int64_t now = clock_.unix_time;
  struct Case {
    const char* what;
    std::int64_t dated;
    bool kept;
  };
  const Case cases[] = {
      {"an hour ahead", now + 3600, true},
      {"two days ahead", now + 2 * 86400, false},
      {"in 2099", 4070908800, false},
  };
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"りんご"}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : CacheFiles(".sjt")) DeleteDataFile(FOLDER_CACHE, name);
    for (const std::string& name : CacheFiles(".cch")) DeleteDataFile(FOLDER_CACHE, name);
    SetTrackedListText("");
    const std::string list = "100.dat<>りんご (1)\n";
    ServeSubjects("news", list);
    bbs_.SetModified("/news/subject.txt", c.dated);
    DownloadSubjects();
    EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "news.sjt"), list);
    EXPECT_EQ(ServerTimeOfDataFile(FOLDER_CACHE, "news.sjt"),
              c.kept ? std::optional<std::int64_t>(c.dated) : std::nullopt);
    EXPECT_EQ(SearchNewThreads(), 1);

    // Unchanged: asked with the date only when it was kept.
    bbs_.ClearRequests();
    DownloadSubjects();
    ASSERT_EQ(bbs_.Requests().size(), 1u);
    EXPECT_EQ(bbs_.Requests()[0].HasHeader("If-Modified-Since"), c.kept);
    EXPECT_EQ(bbs_.Requests()[0].status, c.kept ? 304 : 200);
    if (c.kept) continue;

    // The server's clock is set right and a thread comes: its list, dated now, is found.
    ServeSubjects("news", list + "200.dat<>りんごジュース (2)\n");
    bbs_.SetModified("/news/subject.txt", now);
    bbs_.ClearRequests();
    DownloadSubjects();
    ASSERT_EQ(bbs_.Requests().size(), 1u);
    EXPECT_EQ(bbs_.Requests()[0].status, 200);
    EXPECT_EQ(SearchNewThreads(), 1);
    EXPECT_EQ(TrackedListText(), ThreadUrl("news", "100") + ThreadUrl("news", "200"));
  }

  // A cache dated in the future before this rule (or before the clock was set back) is not
  // sent back either.
  ASSERT_TRUE(SetServerTimeOfDataFile(FOLDER_CACHE, "news.sjt", 4070908800));
  bbs_.ClearRequests();
  DownloadSubjects();
  ASSERT_EQ(bbs_.Requests().size(), 1u);
  EXPECT_FALSE(bbs_.Requests()[0].HasHeader("If-Modified-Since"));
}

// The same with a real server: nginx dates the list by its file and answers 304 to exactly
// that date. A board whose files are dated 2099 went on answering 304 to every pass.
TEST_F(SearchTest, ListDatedInTheFutureByNginxStillBringsNewThreads) {
  NginxServer nginx;
  ASSERT_TRUE(nginx.ok()) << nginx.why();
  const std::int64_t in_2099 = 4070908800;
  const std::string list = "100.dat<>りんご (1)\n";
  nginx.Put("/news/subject.txt", list);
  nginx.SetModified("/news/subject.txt", in_2099);
  AddBoard("20090101000000001.ita", BoardRecordFor(nginx.Url("/news/"), "ニュース速報", {"りんご"}));

  DownloadSubjects();
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "news.sjt"), list);
  EXPECT_FALSE(ServerTimeOfDataFile(FOLDER_CACHE, "news.sjt").has_value());
  EXPECT_EQ(SearchNewThreads(), 1);

  nginx.Put("/news/subject.txt", list + "200.dat<>りんごジュース (2)\n");
  nginx.SetModified("/news/subject.txt", in_2099);
  DownloadSubjects();
  EXPECT_EQ(SearchNewThreads(), 1);
  EXPECT_EQ(TrackedListText(), nginx.Url("/test/read.cgi/news/100/") + nginx.Url("/test/read.cgi/news/200/"));
  std::vector<int> statuses;
  for (const NginxRequest& r : nginx.Log())
    if (r.path == "/news/subject.txt") statuses.push_back(r.status);
  EXPECT_EQ(statuses, (std::vector<int>{200, 200}));
}

// A list over its size bound (here a gzip bomb) costs the whole bound at every try: it is
// asked for again an hour after it failed at the earliest, said once, while the other board
// goes on as usual; one that comes whole again is asked for at every pass.
TEST_F(SearchTest, ListOverItsBoundIsHeldBackForAnHour) {
  ServeSubjects("live", "100.dat<>りんご (1)\n");
  bbs_.SetGzipBomb("/news/subject.txt", LimitsOf(FetchKind::SubjectList).max_bytes + (1 << 20));
  AddBoard("20090101000000001.ita", BoardRecordFor(BoardUrl("news"), "ニュース速報", {"みかん"}));
  AddBoard("20090101000000002.ita", BoardRecordFor(BoardUrl("live"), "実況", {"りんご"}));
  const std::string notice = "　【ニュース速報】のsubject、大きすぎるか遅すぎる。1時間は読みに行かないよ。\r\n";
  auto notices = [&] {
    const std::string pane = RitsuPane();
    int n = 0;
    for (std::size_t at = pane.find(notice); at != std::string::npos; at = pane.find(notice, at + 1)) ++n;
    return n;
  };

  const std::uint32_t failed_at = clock_.tick;
  struct Step {
    const char* what;
    std::uint32_t at;  // after the first failure
    bool bomb_gone;    // the server serves a good list from this step on
    std::size_t news_requests, live_requests;
    int notices;
  };
  const Step steps[] = {
      {"first pass", 0, false, 1, 1, 0},
      {"a minute later", 60000, false, 1, 2, 1},
      {"two minutes later", 120000, false, 1, 3, 1},
      {"a minute before the hour", 3540000, false, 1, 4, 1},
      {"the hour is up", 3600000, false, 2, 5, 1},
      {"a minute later again", 3660000, false, 2, 6, 2},
      {"an hour after the second failure", 7200000, true, 3, 7, 2},
      {"the list came whole", 7260000, true, 4, 8, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.bomb_gone && bbs_.Body("/news/subject.txt").find("<>") == std::string::npos)
      ServeSubjects("news", "200.dat<>みかん (2)\n");
    clock_.tick = failed_at + s.at;
    RunSearchPass();
    EXPECT_EQ(bbs_.RequestCount("/news/subject.txt"), s.news_requests);
    EXPECT_EQ(bbs_.RequestCount("/live/subject.txt"), s.live_requests);
    EXPECT_EQ(notices(), s.notices) << RitsuPane();
    EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "news.sjt").has_value(), s.bomb_gone);
  }
  EXPECT_EQ(TrackedListText(), ThreadUrl("live", "100") + ThreadUrl("news", "200"));
}

}  // namespace
}  // namespace pio::test
