// Linked files that fail for a passing reason are tried again at later visits: whatever the
// uploader's failure, the end result equals a run in which it never failed.
#include "patrol/link_retry.h"
#include "patrol/linkify.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "maint/maint_jobs.h"
#include "patrol/patrol.h"
#include "patrol/patrol_fixture.h"
#include "platform/encoding.h"
#include "platform/fs.h"
#include "runtime/messages.h"
#include "store/data_file.h"
#include "store/pending_links.h"
#include "store/record_files.h"
#include "store/settings.h"
#include "store/tracked_list.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"
#include "support/test_services.h"

namespace pio {
namespace {

using test::Fault;

constexpr const char* kRecord = "20090105070305042.cch";
constexpr const char* kList = "20090105070305042.retry";
constexpr const char* kDatPath = "/board/dat/123.dat";

std::string Binary(std::size_t size, char fill) {
  std::string data(size, fill);
  data[1] = '\0';
  return data;
}

// What a run leaves: the page, the files in img\ and the pending list.
struct RunResult {
  std::string page;
  std::map<std::string, std::string> files;
  std::string record_body;
  std::vector<PendingLink> pending;
};

class LinkRetryTest : public ::testing::Test {
 protected:
  test::FakeBbs bbs;
  test::WindowModel window;
  test::TestClock clock;
  test::TestServices services{&clock};
  std::string host;  // "127.0.0.1:PORT", as posters write it after "ttp://"

  void SetUp() override {
    ThisProgram().debug_mode = false;
    host = bbs.BaseUrl().substr(7);
    // Post 1: two images and an archive; the middle image is the one the tests trouble.
    // Post 2: one image on another spelling of the host (another host to the patrol).
    const std::string post1 = "名無し<>sage<>2009/01/05(月) 07:03:05 ID:AbCdEfGh<> ttp://" + host +
                              "/img/a.jpg と http://" + host + "/img/x.png と ttp://" + host +
                              "/img/c.zip <>リトライスレ\n";
    const std::string post2 =
        "名無し<>sage<>2009/01/05(月) 07:04:05 ID:AbCdEfGh<> 次 http://localhost:" + std::to_string(bbs.port()) +
        "/img/d.gif です <>\n";
    bbs.SetBody(kDatPath, post1 + post2);
    bbs.SetBody("/img/a.jpg", Binary(1500, 'a'), "image/jpeg");
    bbs.SetBody("/img/x.png", Binary(2500, 'x'), "image/png");
    bbs.SetBody("/img/c.zip", Binary(3500, 'c'), "application/zip");
    bbs.SetBody("/img/d.gif", Binary(4500, 'd'), "image/gif");
  }
  void TearDown() override { LoadNgList(); }

  void Visit(std::uint32_t program_ms = 400000) {
    clock.tick += program_ms;
    PatrolThread(kRecord);
  }

  // A fresh data root with the thread registered, `ng_sizes` as NG files, and `visits` run.
  RunResult Run(const std::function<void()>& visits, const std::vector<std::size_t>& ng_sizes = {}) {
    test::ScratchDir scratch;
    CreateDataFolders();
    ReplaceSettings(NewSettingsBlock());
    SetTrackedListText("");
    for (std::size_t i = 0; i < ng_sizes.size(); ++i)
      EXPECT_TRUE(WriteDataFile(FOLDER_NG, "ng" + std::to_string(i) + ".png", Binary(ng_sizes[i], 'n'), 0));
    UpdateNgList();
    TrackedThreadRecord r;
    r.header.link_file = "20090101000000000.ita";
    r.header.thread_url = bbs.Url("/test/read.cgi/board/123/");
    r.header.dat_url = bbs.Url(kDatPath);
    r.header.title = "リトライスレ";
    r.header.board_name = "テスト板";
    r.header.origin = ThreadOrigin::Search;
    r.header.folder = "リトライスレ";
    EXPECT_TRUE(WriteTrackedRecord(kRecord, r));
    visits();
    RunResult result;
    result.page = ReadDataFile(FOLDER_SAVE, "リトライスレ\\index.html").value_or("");
    const std::string img = "Save/" + platform::Utf8FromSjis("リトライスレ") + "/img";
    for (const std::string& name : test::NamesIn(img)) {
      const std::string bytes = test::ReadNative(img + "/" + name);
      result.files[name] =
          std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
    }
    if (auto rec = ReadTrackedRecord(kRecord)) result.record_body = rec->body;
    result.pending = ReadPendingLinks(kRecord);
    return result;
  }
  RunResult Smooth(const std::vector<std::size_t>& ng_sizes = {}) {
    return Run([&] { Visit(); }, ng_sizes);
  }
  std::size_t Gets(const std::string& path) {
    std::size_t n = 0;
    for (const test::RecordedRequest& r : bbs.Requests()) n += r.method == "GET" && r.path == path;
    return n;
  }
};

std::string FailedMarkup(const std::string& written) { return FailedLinkMarkup(written); }

TEST_F(LinkRetryTest, APassingFailureComesAtALaterVisitExactlyAsASmoothRunWritesIt) {
  struct Case {
    const char* name;
    std::vector<Fault> faults;
    std::vector<std::size_t> ng_sizes;
  };
  const std::vector<Case> cases = {
      {"503 then 200", {Fault::Busy}, {}},
      {"429 then 200", {Fault::TooMany}, {}},
      {"dropped connection then 200", {Fault::Drop}, {}},
      {"cut body then 200", {Fault::CutBody}, {}},
      {"cut chunked answer then 200", {Fault::CutChunked}, {}},
      {"two failures then 200", {Fault::Busy, Fault::Drop}, {}},
      {"503 then an NG size", {Fault::Busy}, {2500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult smooth = Smooth(c.ng_sizes);
    ASSERT_FALSE(smooth.page.empty());
    bbs.ClearRequests();
    bbs.SetFaults("/img/x.png", c.faults);
    std::string after_first;
    std::size_t pending_after_first = 0;
    const RunResult retried = Run(
        [&] {
          Visit();
          after_first = ReadTrackedRecord(kRecord)->body;
          pending_after_first = ReadPendingLinks(kRecord).size();
          // Every later visit finds the dat unchanged; each one is past the next wait.
          for (std::size_t i = 0; i < c.faults.size(); ++i) Visit(kLinkRetryWaitS[i] * 1000 + 1000);
        },
        c.ng_sizes);
    EXPECT_NE(after_first.find(FailedMarkup("http://" + host + "/img/x.png")), std::string::npos);
    EXPECT_EQ(pending_after_first, 1u);
    EXPECT_EQ(retried.page, smooth.page);
    EXPECT_EQ(retried.files, smooth.files);
    EXPECT_EQ(retried.record_body, smooth.record_body);
    EXPECT_TRUE(retried.pending.empty());
    EXPECT_EQ(Gets("/img/x.png"), c.faults.size() + 1);
    EXPECT_EQ(Gets("/img/a.jpg"), 1u);  // a file that came is never fetched again
  }
  const std::string log = window.TakePatrolLog();
  EXPECT_NE(log.find("　取れなかった画像をもう一回(1/5)：http://" + host + "/img/x.png...取れた！\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("/img/x.png...NGファイルだったから保存しないね。\r\n"), std::string::npos);
}

// A link that comes at a retry rewrites the page whole; the posts of later visits are added to
// that page in place, and it ends as a smooth run of all the posts writes it.
TEST_F(LinkRetryTest, PostsAddedAfterARetryGrowThePageItRewrote) {
  const std::string later = "名無し<>sage<>2009/01/05(月) 07:05:05 ID:AbCdEfGh<> 後から <>\n";
  const std::string dat = bbs.Body(kDatPath);
  bbs.SetBody(kDatPath, dat + later + later);
  const RunResult smooth = Smooth();
  bbs.SetBody(kDatPath, dat);
  bbs.SetFaults("/img/x.png", {Fault::Busy});
  const RunResult grown = Run([&] {
    Visit();
    Visit(kLinkRetryWaitS[0] * 1000 + 1000);
    ASSERT_TRUE(ReadPendingLinks(kRecord).empty());
    bbs.AppendBody(kDatPath, later);
    Visit();
    bbs.AppendBody(kDatPath, later);
    Visit();
  });
  EXPECT_EQ(grown.record_body, smooth.record_body);
  EXPECT_TRUE(grown.page == smooth.page);
  EXPECT_EQ(grown.files, smooth.files);
}

TEST_F(LinkRetryTest, FinalFailuresAreNeverTriedAgain) {
  struct Case {
    const char* name;
    std::string body, type;
    int status;
  };
  const std::vector<Case> cases = {
      {"404", "<html>Not Found</html>", "text/html", 404},
      {"410", "<html>Gone</html>", "text/html", 410},
      {"403", "<html>Forbidden</html>", "text/html", 403},
      {"an HTML page answered 200", "<html><body>deleted</body></html>", "text/html", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bbs.SetBody("/img/x.png", c.body, c.type, c.status);
    bbs.ClearRequests();
    const RunResult r = Run([&] {
      Visit();
      for (int i = 0; i < kLinkRetries + 1; ++i) Visit(25 * 3600 * 1000);
    });
    EXPECT_EQ(Gets("/img/x.png"), 1u);
    EXPECT_TRUE(r.pending.empty());
    EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kList)));
    EXPECT_NE(r.record_body.find(FailedMarkup("http://" + host + "/img/x.png")), std::string::npos);
    // The image after it takes the next number, as when the file is not one.
    EXPECT_EQ(r.files.count("0001_2.jpg") + r.files.count("0001_1.jpg"), 1u);
  }
}

TEST_F(LinkRetryTest, AnAlwaysFailingLinkIsTriedFiveTimesMoreOnItsScheduleThenLeftAsFailed) {
  bbs.SetStatus("/img/x.png", 503);
  std::vector<std::size_t> gets;
  SetThreadPane(PANE_IZUMIKONATA);  // as on the patrol's own thread
  const RunResult r = Run([&] {
    Visit();
    gets.push_back(Gets("/img/x.png"));
    Visit(kLinkRetryWaitS[0] * 1000 + 1000);
    gets.push_back(Gets("/img/x.png"));
    // Visits come at least five minutes apart; one before the next wait is over asks nothing.
    for (int i = 1; i < kLinkRetries; ++i) {
      Visit(kLinkRetryWaitS[i] * 1000 / 3);
      gets.push_back(Gets("/img/x.png"));
      Visit(kLinkRetryWaitS[i] * 1000 * 2 / 3 + 1000);
      gets.push_back(Gets("/img/x.png"));
    }
    Visit(25 * 3600 * 1000);  // the link has had its tries
    gets.push_back(Gets("/img/x.png"));
  });
  EXPECT_EQ(gets, (std::vector<std::size_t>{1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6}));
  EXPECT_TRUE(r.pending.empty());
  EXPECT_NE(r.record_body.find(FailedMarkup("http://" + host + "/img/x.png")), std::string::npos);
  EXPECT_EQ(r.files.count("0001_2.png"), 0u);
  SetThreadPane(PANE_NAGATOYUKI);
  // Each try's word is followed by why, on a line of its own.
  const std::string log = window.TakePatrolLog();
  EXPECT_NE(log.find("(5/5)：http://" + host + "/img/x.png...何回やってもダメだった。"), std::string::npos);
  std::size_t told = 0;
  for (std::size_t at = 0; (at = log.find("。\r\nリンク先取得失敗: HTTP 503\r\n", at)) != std::string::npos; ++at)
    ++told;
  EXPECT_EQ(told, 5u) << log;
}

TEST_F(LinkRetryTest, AVisitTriesAFewLinksAndNeverTwoOnOneHost) {
  // Every image of both posts fails once: three on one host, one on the other.
  const RunResult smooth = Smooth();
  for (const char* path : {"/img/a.jpg", "/img/x.png", "/img/c.zip", "/img/d.gif"}) bbs.SetFaults(path, {Fault::Busy});
  bbs.ClearRequests();
  std::vector<std::size_t> per_visit;
  const RunResult r = Run([&] {
    Visit();
    EXPECT_EQ(ReadPendingLinks(kRecord).size(), 4u);
    for (int i = 0; i < 3; ++i) {
      const std::size_t before = bbs.RequestCount();
      Visit();
      per_visit.push_back(bbs.RequestCount() - before - 1);  // less the size check
    }
  });
  EXPECT_EQ(per_visit, (std::vector<std::size_t>{2, 1, 1}));
  EXPECT_EQ(r.page, smooth.page);
  EXPECT_EQ(r.files, smooth.files);
}

TEST_F(LinkRetryTest, AKillBetweenTheRecordAndItsListIsMadeGoodAtTheNextVisit) {
  const RunResult smooth = Smooth();
  bbs.SetFaults("/img/a.jpg", {Fault::Busy});
  bbs.SetFaults("/img/x.png", {Fault::Busy, Fault::Busy});
  bbs.ClearRequests();
  const RunResult r = Run([&] {
    Visit();
    ASSERT_EQ(ReadPendingLinks(kRecord).size(), 2u);
    const std::string list = ReadDataFile(FOLDER_CACHE, kList).value_or("");
    // a.jpg comes (x.png, same host, waits); the list as it was before: a kill before its write.
    Visit();
    ASSERT_EQ(ReadPendingLinks(kRecord).size(), 1u);
    EXPECT_TRUE(WriteDataFile(FOLDER_CACHE, kList, list, 0));
    Visit();  // a.jpg is seen come and not fetched again; x.png fails a second time
    Visit(kLinkRetryWaitS[1] * 1000);
  });
  EXPECT_EQ(Gets("/img/a.jpg"), 2u);
  EXPECT_EQ(Gets("/img/x.png"), 3u);
  EXPECT_EQ(r.page, smooth.page);
  EXPECT_EQ(r.files, smooth.files);
  EXPECT_TRUE(r.pending.empty());
}

TEST_F(LinkRetryTest, AFallingThreadTriesItsPendingLinksOnceMoreBeforeItsLastPage) {
  const RunResult smooth = Smooth();
  const std::string dat = bbs.Body(kDatPath);
  bbs.ClearRequests();
  bbs.SetFaults("/img/x.png", {Fault::Busy, Fault::Busy});
  const RunResult r = Run([&] {
    Visit();
    Visit(kLinkRetryWaitS[0] * 1000 + 1000);
    // Fallen before the link's next wait is over.
    bbs.SetBody(kDatPath, "<html><body><div class=\"x\">dat落ち</div></body></html>", "text/html");
    Visit(kLinkRetryWaitS[1] * 1000 / 3);
  });
  bbs.SetBody(kDatPath, dat);
  EXPECT_EQ(Gets("/img/x.png"), 3u);
  EXPECT_NE(
      window.TakePatrolLog().find("　最後にもう一回(2/5)：http://" + host + "/img/x.png...取れた！\r\n　DAT落ちorz"),
      std::string::npos);
  EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kList)));
  EXPECT_NE(r.page.find("<meta Pio-SureMode=\"DOWN\">"), std::string::npos);
  EXPECT_EQ(r.files, smooth.files);
  const std::string saved = "i_vier('<b','http://" + host + "/img/x.png','0001_2.png')";
  EXPECT_NE(r.page.find(saved), std::string::npos);
}

TEST(PendingLinksFile, KeepsEachFieldAndSkipsWhatIsNoEntry) {
  const std::vector<PendingLink> links = {{12, 345, 2, 1231113600, "0012_1.jpg", "ttp://h.example/a.jpg"},
                                          {9999, 0, 0, -5, "9999_0.zip", "http://127.0.0.1:80/x.zip"}};
  EXPECT_EQ(ParsePendingLinks(PendingLinksText(links)), links);
  const std::string text = PendingLinksText(links) + "garbage\r\n1\t2\r\n0\t1\t0\t0\ta\tb\r\n";
  EXPECT_EQ(ParsePendingLinks(text), links);
  EXPECT_TRUE(ParsePendingLinks("another layout\r\n" + PendingLinksText(links).substr(12)).empty());
}

// The lists are counted for `pio status`, go with their record, and one whose record is gone
// is removed when the patrol starts.
TEST(PendingLinksFile, CountedAndRemovedWithTheirRecord) {
  test::ScratchDir scratch;
  CreateDataFolders();
  const PendingLink link{1, 0, 0, 0, "0001_1.jpg", "ttp://h.example/a.jpg"};
  ASSERT_TRUE(WriteTrackedRecord("20090105070305001.cch", TrackedThreadRecord()));
  ASSERT_TRUE(WriteTrackedRecord("20090105070305002.cch", TrackedThreadRecord()));
  ASSERT_TRUE(WritePendingLinks("20090105070305001.cch", {link, link}));
  ASSERT_TRUE(WritePendingLinks("20090105070305002.cch", {link}));
  ASSERT_TRUE(WritePendingLinks("20090105070305003.cch", {link}));  // no record
  EXPECT_EQ(CountPendingLinks(), 4);
  EXPECT_EQ(RemoveOrphanPendingLists(), 1);
  DeleteTrackedRecord("20090105070305002.cch");
  EXPECT_EQ(CountPendingLinks(), 2);
  EXPECT_FALSE(platform::FileExists("Cache\\20090105070305002.retry"));
  ASSERT_TRUE(WritePendingLinks("20090105070305001.cch", {}));
  EXPECT_FALSE(platform::FileExists("Cache\\20090105070305001.retry"));
  EXPECT_EQ(CountPendingLinks(), 0);
}

}  // namespace
}  // namespace pio
