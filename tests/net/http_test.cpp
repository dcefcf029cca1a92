// HttpFetch / HttpFetchLimited / HttpSizeCheck against the fake BBS on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <functional>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "net/answer_outcome.h"
#include "net/head_answers.h"
#include "net/http.h"
#include "net/misbehaving_answers.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/thread_queue.h"
#include "support/fake_bbs.h"
#include "support/nginx_server.h"
#include "support/test_services.h"

namespace pio {
namespace {

class HttpTest : public ::testing::Test {
 protected:
  test::TestServices services;
  test::FakeBbs bbs;
};

// The Content-Length a size check was answered with; 0 when the check failed or gave none.
std::int64_t SizeCheckLength(const std::string& url) {
  HttpHeadAnswer answer;
  return HttpSizeCheck(url, answer) && answer.length > 0 ? answer.length : 0;
}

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

// Only Host and User-Agent, plus Accept-Encoding for the whole downloads that may come
// compressed (a dat, a subject list); never on a size check or a ranged request.
TEST_F(HttpTest, SendsOnlyTheUserAgentAndGzipForWholeText) {
  bbs.SetBody("/test/dat/1.dat", "a<>b<>c<>d<>e\n");
  const std::string url = bbs.Url("/test/dat/1.dat");
  struct Case {
    const char* name;
    std::function<bool()> fetch;
    const char* accept_encoding;  // nullptr: none sent
    std::size_t own_headers;      // besides Host and User-Agent
  };
  const Case cases[] = {
      {"dat",
       [&] {
         std::string b;
         return HttpFetch(url, b, FetchKind::Dat);
       },
       "gzip", 0},
      {"subject list",
       [&] {
         HttpAnswer a;
         return HttpFetchIfModified(url, -1, a, FetchKind::SubjectList);
       },
       "gzip", 0},
      {"first-post page",
       [&] {
         std::string b;
         return HttpFetch(url, b, FetchKind::ThreadPage);
       },
       nullptr, 0},
      {"linked file",
       [&] {
         std::string b;
         return HttpFetchLimited(url, b, 1000);
       },
       nullptr, 0},
      {"size check", [&] { return SizeCheckLength(url) > 0; }, nullptr, 0},
      {"range",
       [&] {
         HttpAnswer a;
         return HttpFetchRange(url, 2, a, FetchKind::Dat);
       },
       nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bbs.ClearRequests();
    ASSERT_TRUE(c.fetch());
    auto reqs = bbs.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    const test::RecordedRequest& r = reqs[0];
    EXPECT_EQ(r.Header("User-Agent"), "Monazilla(MOSSKAPER_Pio/16)");
    EXPECT_FALSE(r.HasHeader("Accept"));
    EXPECT_FALSE(r.HasHeader("Cookie"));
    if (c.accept_encoding) EXPECT_EQ(r.Header("Accept-Encoding"), c.accept_encoding);
    else EXPECT_FALSE(r.HasHeader("Accept-Encoding"));
    EXPECT_EQ(r.headers.size(), 2u + c.own_headers + (c.accept_encoding ? 1 : 0));
  }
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
  EXPECT_EQ(SizeCheckLength(url), 0);
}

TEST_F(HttpTest, StopBeforeTheCallMakesNoRequest) {
  bbs.SetBody("/a", "data");
  services.stop() = true;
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
  std::thread fetcher = test::WiredThread([&] {
    ok = HttpFetch(bbs.Url("/slow"), body);
    done = true;
  });
  for (int i = 0; i < 2000 && bbs.RequestCount("/slow") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  services.stop() = true;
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
  ASSERT_TRUE(HttpFetch(bbs.Url("/five"), body, FetchKind::ThreadPage));
  ASSERT_TRUE(HttpFetch(bbs.Url("/empty"), body, FetchKind::ThreadPage));
  ASSERT_TRUE(HttpFetchLimited(bbs.Url("/five"), body, 5));
  ASSERT_FALSE(HttpFetchLimited(bbs.Url("/five"), body, 4));
  ASSERT_GT(SizeCheckLength(bbs.Url("/five")), 0);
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

// Runs `fetch` on its own thread; the test thread can then stop it or wait for its end.
class Attempt {
 public:
  template <typename F>
  explicit Attempt(F fetch)
      : stop_(*ThisThreadWiring().stop), thread_(test::WiredThread([this, fetch] {
          result_ = fetch();
          done_ = true;
        })) {}
  // A fetch still running when a test fails is stopped, so the failure ends the test.
  ~Attempt() {
    if (!done_) stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Waits (bounded) for the fetch to end by itself; false when it is still running.
  bool Ended(int seconds) {
    for (int i = 0; i < seconds * 100 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done_;
  }
  std::int64_t result() {
    thread_.join();
    return result_;
  }

 private:
  std::atomic<bool> done_{false};
  std::int64_t result_ = -1;
  std::atomic<bool>& stop_;
  std::thread thread_;
};

void WaitForRequest(const test::FakeBbs& bbs, const std::string& path) {
  for (int i = 0; i < 6000 && bbs.RequestCount(path) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Each kind has its own ceiling; a larger answer, announced or sent, is a failed download and
// the client stops reading (the server gets rid of little more than what socket buffers hold).
TEST_F(HttpTest, AnswersOverTheKindsLimitFail) {
  constexpr std::uint64_t kMiB = 1 << 20;
  constexpr std::uint64_t kSlack = 16 * kMiB;  // socket buffers on both sides
  struct Case {
    const char* name;
    FetchKind kind;
    void (*serve)(test::FakeBbs&);
    bool ok;
  };
  const Case cases[] = {
      {"dat under the limit", FetchKind::Dat, [](test::FakeBbs& b) { b.SetBody("/r", std::string(5000, 'd')); }, true},
      {"version reply over 4 KB", FetchKind::VersionReply,
       [](test::FakeBbs& b) { b.SetBody("/r", std::string(5000, 'v')); }, false},
      {"chunked version reply over 4 KB", FetchKind::VersionReply,
       [](test::FakeBbs& b) {
         b.SetBody("/r", std::string(5000, 'v'));
         b.SetChunked("/r", true);
       },
       false},
      {"endless version reply", FetchKind::VersionReply,
       [](test::FakeBbs& b) {
         b.SetBody("/r", "PIO");
         b.SetEndless("/r");
       },
       false},
      {"endless dat after a sane size", FetchKind::Dat,
       [](test::FakeBbs& b) {
         b.SetBody("/r", "a<>b<>c<> d <>t\n");
         b.SetEndless("/r");
       },
       false},
      {"dat announcing 2 GiB", FetchKind::Dat,
       [](test::FakeBbs& b) {
         b.SetBody("/r", "");
         b.SetHugeLength("/r", 2ull << 30);
       },
       false},
      {"board table announcing 5 MiB", FetchKind::BoardTable,
       [](test::FakeBbs& b) {
         b.SetBody("/r", "");
         b.SetHugeLength("/r", 5 * kMiB);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeBbs server;
    c.serve(server);
    std::string body = "left over";
    Attempt attempt([&] { return static_cast<std::int64_t>(HttpFetch(server.Url("/r"), body, c.kind)); });
    ASSERT_TRUE(attempt.Ended(120)) << "still downloading";
    EXPECT_EQ(attempt.result(), c.ok ? 1 : 0);
    if (c.ok) continue;
    EXPECT_TRUE(body.empty());
    // A compressed answer is bounded by its decoded size; the filler the server produced
    // before it noticed the hang-up compresses to little, so its count says nothing here.
    if (!AsksCompressed(c.kind)) {
      EXPECT_LT(server.BodyBytesSent("/r"), LimitsOf(c.kind).max_bytes + kSlack);
    }
  }
}

// A server that sends too slowly to trip the stall rule, or nothing at all, is given up at the
// request's deadline.
TEST_F(HttpTest, SlowOrSilentServersAreGivenUpAtTheDeadline) {
  struct Case {
    const char* name;
    void (*serve)(test::FakeBbs&);
  };
  const Case cases[] = {
      {"drip of 2 bytes every 500 ms",
       [](test::FakeBbs& b) {
         b.SetBody("/r", std::string(1 << 20, 'd'));
         b.SetSlow("/r", 2, 500);
       }},
      {"silent after the request",
       [](test::FakeBbs& b) {
         b.SetBody("/r", "never sent");
         b.SetSilent("/r");
       }},
  };
  // Each case waits out the half-minute floor of the deadline, so they wait side by side.
  constexpr std::size_t kCases = std::size(cases);
  std::array<test::FakeBbs, kCases> servers;
  std::array<std::string, kCases> bodies;
  std::vector<std::unique_ptr<Attempt>> attempts;
  for (std::size_t i = 0; i < kCases; ++i) {
    cases[i].serve(servers[i]);
    bodies[i] = "left over";
    attempts.push_back(std::make_unique<Attempt>([&servers, &bodies, i] {
      return static_cast<std::int64_t>(HttpFetchLimited(servers[i].Url("/r"), bodies[i], 1 << 30, 3000));
    }));
  }
  for (std::size_t i = 0; i < kCases; ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(attempts[i]->Ended(30)) << "the deadline did not end it";
    EXPECT_EQ(attempts[i]->result(), 0);
    EXPECT_TRUE(bodies[i].empty());
  }
}

// A stop request ends a request hung on a silent server, the size check included, long before
// any deadline.
TEST_F(HttpTest, StopEndsAHungRequest) {
  struct Case {
    const char* name;
    std::int64_t (*call)(const std::string& url);
  };
  const Case cases[] = {
      {"size check", [](const std::string& url) { return SizeCheckLength(url); }},
      {"fetch",
       [](const std::string& url) {
         std::string body;
         return static_cast<std::int64_t>(HttpFetch(url, body));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.stop() = false;
    test::FakeBbs server;
    server.SetBody("/hung.dat", "never sent");
    server.SetSilent("/hung.dat");
    Attempt attempt([&] { return c.call(server.Url("/hung.dat")); });
    WaitForRequest(server, "/hung.dat");
    services.stop() = true;
    ASSERT_TRUE(attempt.Ended(25)) << "the stop did not end it";
    EXPECT_EQ(attempt.result(), 0);
  }
}

TEST_F(HttpTest, SizeCheckAsksForTheHeadersOnly) {
  bbs.SetBody("/test/dat/1.dat", std::string(100000, 'd'));
  EXPECT_EQ(SizeCheckLength(bbs.Url("/test/dat/1.dat")), 100000);
  auto reqs = bbs.Requests();
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "HEAD");
  EXPECT_EQ(bbs.BodyBytesSent("/test/dat/1.dat"), 0u);
}

// One thread's requests share one connection; a connection the server dropped is replaced
// without the caller noticing; another thread has its own.
TEST_F(HttpTest, EachThreadKeepsItsConnection) {
  bbs.SetBody("/a.dat", std::string(3000, 'a'));
  bbs.SetBody("/b.dat", std::string(2000, 'b'));
  std::string body;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(HttpFetch(bbs.Url("/a.dat"), body));
    EXPECT_EQ(SizeCheckLength(bbs.Url("/b.dat")), 2000);
  }
  EXPECT_EQ(bbs.RequestCount(), 6u);
  EXPECT_EQ(bbs.ConnectionCount(), 1u);

  bbs.DropConnections();
  ASSERT_TRUE(HttpFetch(bbs.Url("/b.dat"), body));
  EXPECT_EQ(body, std::string(2000, 'b'));
  EXPECT_EQ(SizeCheckLength(bbs.Url("/a.dat")), 3000);
  EXPECT_EQ(bbs.ConnectionCount(), 2u);

  std::thread other([&] {
    std::string mine;
    EXPECT_TRUE(HttpFetch(bbs.Url("/a.dat"), mine));
    EXPECT_TRUE(HttpFetch(bbs.Url("/b.dat"), mine));
  });
  other.join();
  EXPECT_EQ(bbs.ConnectionCount(), 3u);
}

// Ranged requests: the server's answer and status come back as they are.
TEST(ContentRange, ReadsWhatIsReadableAndNothingElse) {
  struct Case {
    const char* value;
    std::int64_t first, last, total;
  } cases[] = {
      {"bytes 0-99/1000", 0, 99, 1000},
      {" bytes 100-100/101 ", 100, 100, 101},
      {"bytes 5-9/*", 5, 9, -1},
      {"bytes */1000", -1, -1, 1000},
      {"bytes 9-5/10", -1, -1, -1},     // ends before it starts
      {"bytes 0-10/10", -1, -1, -1},    // past the total
      {"bytes 0-9/10; x", -1, -1, -1},  // trailing text
      {"items 0-9/10", -1, -1, -1},
      {"bytes -1-9/10", -1, -1, -1},
      {"bytes 0-99999999999999999999/1", -1, -1, -1},  // does not fit
      {"", -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    HttpAnswer a;
    a.range_first = a.range_last = a.range_total = 7;
    platform::ReadContentRange(c.value, a);
    EXPECT_EQ(a.range_first, c.first);
    EXPECT_EQ(a.range_last, c.last);
    EXPECT_EQ(a.range_total, c.total);
  }
}

// The whole GET that reports: the type as sent, a compressed body decoded and counted as it
// crossed the network, and a transport failure told apart from an error page.
TEST_F(HttpTest, WholeFetchReportsTypeWireBytesAndFailure) {
  const std::string text(4000, 'a');
  bbs.SetBody("/t.dat", text, "text/plain; charset=Shift_JIS");
  bbs.SetBody("/gone.dat", "<html>gone</html>", "text/html", 404);
  HttpAnswer a;
  ASSERT_TRUE(HttpFetchAnswer(bbs.Url("/t.dat"), a, FetchKind::Dat));
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body, text);
  EXPECT_EQ(a.content_type, "text/plain; charset=Shift_JIS");
  EXPECT_GT(a.wire_bytes, 0u);
  EXPECT_LT(a.wire_bytes, text.size()) << "asked compressed, counted as sent";
  EXPECT_EQ(a.failure, HttpFailure::None);

  ASSERT_TRUE(HttpFetchAnswer(bbs.Url("/gone.dat"), a, FetchKind::Dat));
  EXPECT_EQ(a.status, 404);
  EXPECT_EQ(a.body, "<html>gone</html>");
  EXPECT_EQ(a.reason, "HTTP 404");

  EXPECT_FALSE(HttpFetchAnswer("http://127.0.0.1:9/none", a, FetchKind::Dat));
  EXPECT_EQ(a.failure, HttpFailure::Network);
  EXPECT_FALSE(a.reason.empty());
  EXPECT_EQ(a.status, 0);

  bbs.SetBody("/big", std::string(5000, 'b'));
  EXPECT_FALSE(HttpFetchAnswer(bbs.Url("/big"), a, FetchKind::VersionReply));
  EXPECT_EQ(a.failure, HttpFailure::TooLarge);
  EXPECT_TRUE(a.body.empty());
}

// A body shorter than announced, or a chunked one cut before its end, is a failure and no
// body; the same table runs against WinINet under Wine.
TEST_F(HttpTest, MisbehavingAnswersGiveTheSameResultOnEveryAdapter) {
  for (const test::MisbehavingAnswer& c : test::kMisbehavingAnswers) {
    const std::string body = test::MisbehavingBody(c);
    bbs.SetBody(c.path, body, "application/octet-stream", c.status);
    bbs.SetChunked(c.path, c.chunked);
    if (c.cut_at < c.size) bbs.SetTruncated(c.path, c.cut_at);
  }
  for (const test::MisbehavingAnswer& c : test::kMisbehavingAnswers) {
    SCOPED_TRACE(c.name);
    HttpAnswer a;
    EXPECT_EQ(HttpFetchAnswerLimited(bbs.Url(c.path), a, 1 << 20, 30000), c.ok);
    EXPECT_EQ(a.failure, c.failure);
    if (c.ok) {
      EXPECT_EQ(a.status, c.status);
      EXPECT_EQ(a.body, test::MisbehavingBody(c));
    } else {
      EXPECT_TRUE(a.body.empty());
    }
    // The picture and archive path sees the same.
    std::string data = "left over";
    EXPECT_EQ(HttpFetchLimited(bbs.Url(c.path), data, 1 << 20), c.ok);
    if (!c.ok) {
      EXPECT_TRUE(data.empty());
    }
  }
}

// Size checks answered with each status that matters: the status and length come back as
// answered, whatever the length of an error page, and the table judges them; the same table
// runs against WinINet under Wine. Redirects are followed to the last answer.
TEST_F(HttpTest, SizeCheckAnswersGiveTheSameResultOnEveryAdapter) {
  for (const test::HeadAnswer& c : test::kHeadAnswers) {
    bbs.SetBody(c.path, std::string(c.size, 'h'), "text/html", c.status);
    bbs.SetChunked(c.path, c.chunked);
    if (c.redirect_to) bbs.SetHeader(c.path, "Location", bbs.Url(c.redirect_to));
  }
  for (const test::HeadAnswer& c : test::kHeadAnswers) {
    SCOPED_TRACE(c.name);
    HttpHeadAnswer a;
    ASSERT_TRUE(HttpSizeCheck(bbs.Url(c.path), a));
    EXPECT_EQ(a.status, c.answered_status);
    EXPECT_EQ(a.length, c.length);
    EXPECT_EQ(a.failure, HttpFailure::None);
    EXPECT_EQ(OutcomeName(OutcomeOf(RequestKind::SizeCheck, a.status)), std::string(OutcomeName(c.outcome)));
  }
  EXPECT_EQ(bbs.BodyBytesSent(), 0u);
  // No answer at all: a transport failure, no status and no length.
  HttpHeadAnswer none;
  EXPECT_FALSE(HttpSizeCheck("http://127.0.0.1:9/none.dat", none));
  EXPECT_EQ(none.failure, HttpFailure::Network);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.length, -1);
  EXPECT_FALSE(none.reason.empty());
}

// What one request of a kind came to: the status answered (0: none) and the table's outcome.
struct Asked {
  int status = 0;
  AnswerOutcome outcome = AnswerOutcome::Failed;
};

// Makes the request the program makes for `kind`: a size check, a whole dat, the dat from
// `from` on, a first-post page, a subject list asked with `since`, a linked file.
Asked Ask(RequestKind kind, const std::string& url, std::int64_t since = -1, std::uint64_t from = 0) {
  Asked asked;
  HttpAnswer a;
  bool ok = false;
  switch (kind) {
    case RequestKind::SizeCheck: {
      HttpHeadAnswer head;
      ok = HttpSizeCheck(url, head);
      a.status = head.status;
      break;
    }
    case RequestKind::Dat: ok = HttpFetchAnswer(url, a, FetchKind::Dat); break;
    case RequestKind::RangedDat: ok = HttpFetchRange(url, from, a, FetchKind::Dat); break;
    case RequestKind::FirstPostPage: ok = HttpFetchAnswer(url, a, FetchKind::ThreadPage); break;
    case RequestKind::SubjectList: ok = HttpFetchIfModified(url, since, a, FetchKind::SubjectList); break;
    case RequestKind::LinkedFile: ok = HttpFetchAnswerLimited(url, a, 1 << 20, 30000); break;
  }
  if (!ok) return asked;
  asked.status = a.status;
  asked.outcome = OutcomeOf(kind, a.status);
  return asked;
}

// The table for every request kind, through the libcurl adapter: a real web server's 200,
// 206, 304, 416, 404 and redirect (nginx), and the fake BBS for the answers nginx does not
// give a static tree (410, 503, 403, 429).
TEST(AnswerTable, TheStatusDecidesOnEveryRequestKind) {
  using K = RequestKind;
  using O = AnswerOutcome;
  test::NginxServer nginx;
  ASSERT_TRUE(nginx.ok()) << nginx.why();
  const std::string dat(500, 'd');
  nginx.Put("/board/dat/1.dat", dat);
  nginx.Put("/test/read.cgi/board/1/1", "<html><head><title>t</title></head></html>");
  nginx.Put("/board/subject.txt", "1.dat<>t (1)\n");
  nginx.Put("/img/a.jpg", std::string("\xff\xd8\0\0jpeg", 8));
  nginx.Put("/moved/index.html", "<html>here</html>");
  test::FakeBbs bbs;
  for (int status : {410, 503, 403, 429})
    bbs.SetBody("/" + std::to_string(status), "<html>x</html>", "text/html", status);
  HttpAnswer subject;
  ASSERT_TRUE(HttpFetchAnswer(nginx.Url("/board/subject.txt"), subject, FetchKind::SubjectList));
  ASSERT_GT(subject.last_modified, 0);

  struct Case {
    const char* name;
    K kind;
    std::string url;
    int status;  // as answered
    O outcome;
    std::int64_t since = -1;
    std::uint64_t from = 0;
  };
  const std::string missing = nginx.Url("/board/dat/9.dat");
  const Case cases[] = {
      {"size check, 200", K::SizeCheck, nginx.Url("/board/dat/1.dat"), 200, O::Content},
      {"size check, 404", K::SizeCheck, missing, 404, O::Gone},
      {"size check, redirected", K::SizeCheck, nginx.Url("/moved"), 200, O::Content},
      {"size check, 410", K::SizeCheck, bbs.Url("/410"), 410, O::Gone},
      {"size check, 503", K::SizeCheck, bbs.Url("/503"), 503, O::Failed},
      {"dat, 200", K::Dat, nginx.Url("/board/dat/1.dat"), 200, O::Content},
      {"dat, 404", K::Dat, missing, 404, O::Gone},
      {"dat, 410", K::Dat, bbs.Url("/410"), 410, O::Gone},
      {"dat, 503", K::Dat, bbs.Url("/503"), 503, O::Failed},
      {"dat, 403", K::Dat, bbs.Url("/403"), 403, O::Failed},
      {"ranged dat, 206", K::RangedDat, nginx.Url("/board/dat/1.dat"), 206, O::Content, -1, 100},
      {"ranged dat, 416", K::RangedDat, nginx.Url("/board/dat/1.dat"), 416, O::AskWhole, -1, 500},
      {"ranged dat, 404", K::RangedDat, missing, 404, O::Gone, -1, 100},
      {"ranged dat, 410", K::RangedDat, bbs.Url("/410"), 410, O::Gone, -1, 100},
      {"ranged dat, 429", K::RangedDat, bbs.Url("/429"), 429, O::Failed, -1, 100},
      {"first-post page, 200", K::FirstPostPage, nginx.Url("/test/read.cgi/board/1/1"), 200, O::Content},
      {"first-post page, 404", K::FirstPostPage, nginx.Url("/test/read.cgi/board/9/1"), 404, O::Gone},
      {"first-post page, 410", K::FirstPostPage, bbs.Url("/410"), 410, O::Gone},
      {"first-post page, 503", K::FirstPostPage, bbs.Url("/503"), 503, O::Failed},
      {"subject list, 200", K::SubjectList, nginx.Url("/board/subject.txt"), 200, O::Content},
      {"subject list, 304", K::SubjectList, nginx.Url("/board/subject.txt"), 304, O::NotModified,
       subject.last_modified},
      {"subject list, 404", K::SubjectList, nginx.Url("/none/subject.txt"), 404, O::Failed},
      {"subject list, 503", K::SubjectList, bbs.Url("/503"), 503, O::Failed},
      {"linked file, 200", K::LinkedFile, nginx.Url("/img/a.jpg"), 200, O::Content},
      {"linked file, 404", K::LinkedFile, nginx.Url("/img/b.jpg"), 404, O::Gone},
      {"linked file, 403", K::LinkedFile, bbs.Url("/403"), 403, O::Gone},
      {"linked file, 503", K::LinkedFile, bbs.Url("/503"), 503, O::Failed},
      {"linked file, 429", K::LinkedFile, bbs.Url("/429"), 429, O::Failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Asked asked = Ask(c.kind, c.url, c.since, c.from);
    EXPECT_EQ(asked.status, c.status);
    EXPECT_EQ(OutcomeName(asked.outcome), std::string(OutcomeName(c.outcome)));
  }
  // A server that cannot be reached gives no status: a failure for every kind.
  for (K kind : {K::SizeCheck, K::Dat, K::RangedDat, K::FirstPostPage, K::SubjectList, K::LinkedFile}) {
    const Asked asked = Ask(kind, "http://127.0.0.1:9/none");
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(asked.outcome, O::Failed);
  }
  // The redirect was nginx's own (a folder asked for without its slash), followed.
  bool saw_301 = false;
  for (const test::NginxRequest& r : nginx.Log()) saw_301 |= r.path == "/moved" && r.status == 301;
  EXPECT_TRUE(saw_301);
}

// A subject list from a real web server: whole and compressed the first time, 304 while it
// does not change, whole again (compressed) once it has; its own 404 is a status, not a
// failure.
TEST(NginxHttp, SubjectListIsCompressedAndAnswered304WhileUnchanged) {
  test::NginxServer nginx;
  ASSERT_TRUE(nginx.ok()) << nginx.why();
  std::string list;
  for (int i = 0; i < 200; ++i) list += std::to_string(1000000000 + i) + ".dat<>thread " + std::to_string(i) + " (5)\n";
  nginx.Put("/board/subject.txt", list);
  const std::string url = nginx.Url("/board/subject.txt");

  HttpAnswer first;
  ASSERT_TRUE(HttpFetchIfModified(url, -1, first, FetchKind::SubjectList));
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.body, list);
  EXPECT_GT(first.last_modified, 0);
  EXPECT_LT(first.wire_bytes, list.size() / 2);

  HttpAnswer same;
  ASSERT_TRUE(HttpFetchIfModified(url, first.last_modified, same, FetchKind::SubjectList));
  EXPECT_EQ(same.status, 304);
  EXPECT_TRUE(same.body.empty());

  // nginx compares the date exactly: a changed file has another.
  const std::string changed = "2000000000.dat<>new (1)\n" + list;
  bool fetched_again = false;
  for (int i = 0; i < 50 && !fetched_again; ++i) {
    nginx.Put("/board/subject.txt", changed);
    HttpAnswer probe;
    ASSERT_TRUE(HttpFetchIfModified(url, first.last_modified, probe, FetchKind::SubjectList));
    if (probe.status == 200) {
      EXPECT_EQ(probe.body, changed);
      EXPECT_LT(probe.wire_bytes, changed.size() / 2);
      fetched_again = true;
      continue;
    }
    // Written within the same second as the first copy: the date has not moved yet.
    ASSERT_EQ(probe.status, 304);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(fetched_again);
  HttpAnswer missing;
  ASSERT_TRUE(HttpFetchAnswer(nginx.Url("/board/none.txt"), missing, FetchKind::SubjectList));
  EXPECT_EQ(missing.status, 404);

  bool saw_gzip = false, saw_304 = false;
  for (const test::NginxRequest& r : nginx.Log()) {
    saw_gzip |= r.path == "/board/subject.txt" && r.content_encoding == "gzip";
    saw_304 |= r.status == 304;
  }
  EXPECT_TRUE(saw_gzip);
  EXPECT_TRUE(saw_304);
}

TEST_F(HttpTest, RangedFetchReportsTheStatus) {
  bbs.SetBody("/d", "0123456789");
  struct Case {
    std::uint64_t from;
    bool ignored;
    int status;
    std::string body;
    std::int64_t first, last, total;  // Content-Range as read
  } cases[] = {
      {9, false, 206, "9", 9, 9, 10},
      {4, false, 206, "456789", 4, 9, 10},
      {10, false, 416, "", -1, -1, 10},
      {4, true, 200, "0123456789", -1, -1, -1},
  };
  for (const Case& c : cases) {
    bbs.SetIgnoreConditions(c.ignored);
    bbs.ClearRequests();
    HttpAnswer a;
    ASSERT_TRUE(HttpFetchRange(bbs.Url("/d"), c.from, a)) << c.from;
    EXPECT_EQ(a.status, c.status) << c.from;
    EXPECT_EQ(a.body, c.body) << c.from;
    EXPECT_EQ(a.range_first, c.first) << c.from;
    EXPECT_EQ(a.range_last, c.last) << c.from;
    EXPECT_EQ(a.range_total, c.total) << c.from;
    EXPECT_EQ(a.wire_bytes, c.body.size()) << c.from;
    ASSERT_EQ(bbs.Requests().size(), 1u);
    EXPECT_EQ(bbs.Requests()[0].Header("Range"), "bytes=" + std::to_string(c.from) + "-");
    EXPECT_EQ(bbs.Requests()[0].Header("User-Agent"), kUserAgent);
    EXPECT_FALSE(bbs.Requests()[0].HasHeader("Accept"));
  }
  HttpAnswer a;
  EXPECT_FALSE(HttpFetchRange("http://127.0.0.1:9/none", 0, a));
  services.stop() = true;
  EXPECT_FALSE(HttpFetchRange(bbs.Url("/d"), 0, a));
}

// Conditional requests: 304 while the resource keeps the date the client holds, 200 with
// the new date once it changed; no condition sent without a date.
TEST_F(HttpTest, ConditionalFetchAnswers304UntilTheResourceChanges) {
  bbs.SetBody("/subject.txt", "1.dat<>a (1)\n");
  HttpAnswer first;
  ASSERT_TRUE(HttpFetchIfModified(bbs.Url("/subject.txt"), -1, first));
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(first.body, "1.dat<>a (1)\n");
  ASSERT_GT(first.last_modified, 0);
  EXPECT_FALSE(bbs.Requests()[0].HasHeader("If-Modified-Since"));

  HttpAnswer again;
  ASSERT_TRUE(HttpFetchIfModified(bbs.Url("/subject.txt"), first.last_modified, again));
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");
  EXPECT_EQ(bbs.Requests()[1].Header("If-Modified-Since"), HttpDate(first.last_modified));

  bbs.AppendBody("/subject.txt", "2.dat<>b (1)\n");
  HttpAnswer changed;
  ASSERT_TRUE(HttpFetchIfModified(bbs.Url("/subject.txt"), first.last_modified, changed));
  EXPECT_EQ(changed.status, 200);
  EXPECT_EQ(changed.body, "1.dat<>a (1)\n2.dat<>b (1)\n");
  EXPECT_GT(changed.last_modified, first.last_modified);

  bbs.SetIgnoreConditions(true);
  HttpAnswer ignored;
  ASSERT_TRUE(HttpFetchIfModified(bbs.Url("/subject.txt"), changed.last_modified, ignored));
  EXPECT_EQ(ignored.status, 200);
  EXPECT_EQ(ignored.body, changed.body);
}

TEST_F(HttpTest, RangedAndConditionalFetchesReportTheBytesReceived) {
  auto inbox = CreateWorkerQueue(Worker::NagatoYuki);
  bbs.SetBody("/d", "0123456789");
  HttpAnswer a;
  ASSERT_TRUE(HttpFetchRange(bbs.Url("/d"), 7, a));
  ASSERT_TRUE(HttpFetchIfModified(bbs.Url("/d"), -1, a, FetchKind::BoardTable));
  ASSERT_TRUE(HttpFetchIfModified(bbs.Url("/d"), a.last_modified, a, FetchKind::BoardTable));
  std::vector<std::uintptr_t> reported;
  ThreadMessage m;
  while (inbox->Size() > 0 && inbox->Get(m)) reported.push_back(m.wparam);
  DestroyWorkerQueue(Worker::NagatoYuki);
  EXPECT_EQ(reported, (std::vector<std::uintptr_t>{3, 10, 0}));
}

// What a raw HEAD request gets back from the fake server, headers and anything after them.
std::string RawHead(int port, const std::string& path) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
    const std::string request = "HEAD " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
      char buf[4096];
      for (ssize_t n; (n = ::recv(fd, buf, sizeof(buf), 0)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return answer;
}

// The fake server answers HEAD as the service does: Content-Length, and no body.
TEST_F(HttpTest, FakeServerAnswersHeadWithTheLengthAndNoBody) {
  bbs.SetBody("/plain", std::string(5000, 'p'));
  bbs.SetBody("/paced", std::string(7000, 'q'));
  bbs.SetSlow("/paced", 1000, 0);
  for (const auto& [path, length] : {std::pair<std::string, std::string>{"/plain", "5000"}, {"/paced", "7000"}}) {
    const std::string answer = RawHead(bbs.port(), path);
    const std::size_t end = answer.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << path;
    EXPECT_NE(answer.find("Content-Length: " + length + "\r\n"), std::string::npos) << answer;
    EXPECT_EQ(end + 4, answer.size()) << path;
  }
  EXPECT_EQ(bbs.BodyBytesSent(), 0u);
}

TEST(HttpDateTest, FormatsTheHeaderDate) {
  struct Case {
    std::int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "Thu, 01 Jan 1970 00:00:00 GMT"},          {784111777, "Sun, 06 Nov 1994 08:49:37 GMT"},
      {951782399, "Mon, 28 Feb 2000 23:59:59 GMT"},  {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
      {1231139105, "Mon, 05 Jan 2009 07:05:05 GMT"}, {4102444800, "Fri, 01 Jan 2100 00:00:00 GMT"},
  };
  for (const Case& c : cases) EXPECT_EQ(HttpDate(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace pio
