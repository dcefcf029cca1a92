// HttpFetch / HttpFetchLimited / HttpContentLength against the fake BBS on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/messages.h"
#include "app/runtime.h"
#include "app/thread_queue.h"
#include "net/http.h"
#include "support/fake_bbs.h"

namespace pio {
namespace {

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override { stop_requested = false; }
  void TearDown() override { stop_requested = false; }
  test::FakeBbs bbs;
};

TEST_F(HttpTest, DeliversBodiesWhateverTheStatus) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    bool chunked;
  };
  const std::string with_nuls("GIF89a\0\0\x01\0abc\0", 14);
  const Case cases[] = {
      {"error page", "<html><body>404 Not Found</body></html>", 404, false},
      {"empty", "", 200, false},
      {"nul bytes", with_nuls, 200, false},
      {"chunked", std::string(100000, 'x'), 200, true},
      {"server error", "oops", 500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bbs.SetBody("/r", c.body, "text/html", c.status);
    bbs.SetChunked("/r", c.chunked);
    std::string body = "left over";
    ASSERT_TRUE(HttpFetch(bbs.Url("/r"), body));
    EXPECT_EQ(body.size(), c.body.size());
    EXPECT_EQ(body, c.body);
  }
}

TEST_F(HttpTest, SendsOnlyTheUserAgent) {
  bbs.SetBody("/test/dat/1.dat", "a<>b<>c<>d<>e\n");
  std::string body;
  ASSERT_TRUE(HttpFetch(bbs.Url("/test/dat/1.dat"), body));
  EXPECT_GT(HttpContentLength(bbs.Url("/test/dat/1.dat")), 0);
  auto reqs = bbs.Requests();
  ASSERT_EQ(reqs.size(), 2u);
  for (const auto& r : reqs) {
    EXPECT_EQ(r.Header("User-Agent"), "Monazilla(MOSSKAPER_Pio/16)");
    EXPECT_FALSE(r.HasHeader("Accept"));
    EXPECT_FALSE(r.HasHeader("Accept-Encoding"));
    EXPECT_FALSE(r.HasHeader("Cookie"));
    EXPECT_EQ(r.headers.size(), 2u) << "only Host and User-Agent";
  }
}

TEST_F(HttpTest, ContentLengthOrZero) {
  bbs.SetBody("/sized", std::string(12345, 'a'));
  bbs.SetBody("/chunked", std::string(12345, 'a'));
  bbs.SetChunked("/chunked", true);
  bbs.SetBody("/empty", "");
  EXPECT_EQ(HttpContentLength(bbs.Url("/sized")), 12345);
  EXPECT_EQ(HttpContentLength(bbs.Url("/chunked")), 0);
  EXPECT_EQ(HttpContentLength(bbs.Url("/empty")), 0);
  // A missing page answers with the error page's own length; the status is not looked at.
  EXPECT_GT(HttpContentLength(bbs.Url("/missing")), 0);
}

TEST_F(HttpTest, UnreachableServerFails) {
  int port = 0;
  {
    test::FakeBbs gone;
    port = gone.port();
  }
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/x";
  std::string body = "keep?";
  EXPECT_FALSE(HttpFetch(url, body));
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(HttpContentLength(url), 0);
}

TEST_F(HttpTest, StopBeforeTheCallMakesNoRequest) {
  bbs.SetBody("/a", "data");
  stop_requested = true;
  std::string body;
  EXPECT_FALSE(HttpFetch(bbs.Url("/a"), body));
  EXPECT_FALSE(HttpFetchLimited(bbs.Url("/a"), body, 100));
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(bbs.RequestCount(), 0u);
}

TEST_F(HttpTest, StopDuringASlowTransferKeepsNothing) {
  // 4 MB at 4 KB per 10 ms would take 10 s; the stop must end it long before.
  bbs.SetBody("/slow", std::string(4 << 20, 's'));
  bbs.SetSlow("/slow", 4096, 10);
  std::atomic<bool> done{false};
  bool ok = true;
  std::string body = "x";
  std::thread fetcher([&] {
    ok = HttpFetch(bbs.Url("/slow"), body);
    done = true;
  });
  for (int i = 0; i < 2000 && bbs.RequestCount("/slow") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop_requested = true;
  fetcher.join();
  EXPECT_TRUE(done);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(body.empty());
}

TEST_F(HttpTest, LimitedFetchRefusesLargerBodies) {
  bbs.SetBody("/img", std::string(1000, 'i'), "image/jpeg");
  bbs.SetBody("/img-chunked", std::string(1000, 'i'), "image/jpeg");
  bbs.SetChunked("/img-chunked", true);
  std::string body;
  EXPECT_TRUE(HttpFetchLimited(bbs.Url("/img"), body, 1000));
  EXPECT_EQ(body.size(), 1000u);
  EXPECT_FALSE(HttpFetchLimited(bbs.Url("/img"), body, 999));
  EXPECT_TRUE(body.empty());
  EXPECT_FALSE(HttpFetchLimited(bbs.Url("/img-chunked"), body, 999));
  EXPECT_TRUE(HttpFetchLimited(bbs.Url("/img-chunked"), body, 1000));
}

TEST_F(HttpTest, ReportsEachSuccessfulDownloadToTheCommander) {
  auto inbox = CreateWorkerQueue(Worker::NagatoYuki);
  bbs.SetBody("/five", "12345");
  bbs.SetBody("/empty", "");
  std::string body;
  ASSERT_TRUE(HttpFetch(bbs.Url("/five"), body));
  ASSERT_TRUE(HttpFetch(bbs.Url("/empty"), body));
  ASSERT_TRUE(HttpFetchLimited(bbs.Url("/five"), body, 5));
  ASSERT_FALSE(HttpFetchLimited(bbs.Url("/five"), body, 4));
  ASSERT_GT(HttpContentLength(bbs.Url("/five")), 0);
  ASSERT_FALSE(HttpFetch("http://127.0.0.1:9/none", body));
  std::vector<std::uintptr_t> reported;
  ThreadMessage m;
  while (inbox->Size() > 0 && inbox->Get(m)) {
    EXPECT_EQ(m.msg, TM_ADD_DOWNLOADED);
    reported.push_back(m.wparam);
  }
  DestroyWorkerQueue(Worker::NagatoYuki);
  EXPECT_EQ(reported, (std::vector<std::uintptr_t>{5, 0, 5}));
}

}  // namespace
}  // namespace pio
