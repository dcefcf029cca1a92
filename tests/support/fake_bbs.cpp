// httplib.h pulls in <chrono>, so this file is compiled with a UTF-8 execution charset (see
// tests/binaries.cmake); it holds no Japanese literals.
#include "support/fake_bbs.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include <zlib.h>

namespace pio::test {
namespace {

struct Route {
  std::string body;
  std::string content_type = "text/plain";
  int status = 200;
  bool chunked = false;
  std::size_t slow_chunk = 0;  // 0 = send at once
  int slow_delay_ms = 0;
  // Shared with the transfers in progress: once it is false again, a held body goes out at once.
  std::shared_ptr<std::atomic<bool>> held;
  std::vector<std::pair<std::string, std::string>> headers;
  enum class Hostile { None, Endless, HugeLength, Silent, Truncated } hostile = Hostile::None;
  std::uint64_t huge_length = 0;
  std::size_t truncate_at = 0;  // Truncated: body bytes sent before the connection is cut
  RangeAnswer range_answer = RangeAnswer::AsAsked;
  std::int64_t range_shift = 0;
  std::int64_t modified = 0;  // seconds since 1970: when the body last changed
  std::deque<Fault> faults;   // the next GETs' failures
  int head_status = 0;        // HEAD answered with this status; 0: as GET
};

// Every loop of a hostile answer ends by itself: the client leaves, the server stops, or
// these bounds are reached.
constexpr std::uint64_t kMostFiller = 16ull << 30;
constexpr int kLongestSilenceMs = 600000;
constexpr std::size_t kFillerPiece = 64 * 1024;

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A later second at every change, so a client that kept the last date always sees news.
void Touch(Route& r) { r.modified = std::max(Now(), r.modified + 1); }

std::string HttpDate(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof(text), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return text;
}

// -1 when the text is no HTTP date.
std::int64_t ParseHttpDate(const std::string& text) {
  std::tm tm{};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
  if (!end) return -1;
  return static_cast<std::int64_t>(timegm(&tm));
}

// "bytes=N-" or "bytes=N-M": the first and last byte asked for (last -1 = to the end).
bool ParseRange(const std::string& text, std::int64_t& first, std::int64_t& last) {
  if (text.rfind("bytes=", 0) != 0 || text.find(',') != std::string::npos) return false;
  std::size_t dash = text.find('-', 6);
  if (dash == std::string::npos || dash == 6) return false;
  char* stop = nullptr;
  first = std::strtoll(text.c_str() + 6, &stop, 10);
  if (stop != text.c_str() + dash || first < 0) return false;
  last = -1;
  if (dash + 1 < text.size()) {
    last = std::strtoll(text.c_str() + dash + 1, &stop, 10);
    if (*stop != '\0' || last < first) return false;
  }
  return true;
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Sends `partial` on the accepted connection on `port` whose client uses `remote_port`, then
// shuts it down. The descriptor stays open for the server to close.
void DropConnection(int port, int remote_port, const std::string& partial) {
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in local{}, peer{};
    socklen_t len = sizeof(local), peer_len = sizeof(peer);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
    if (local.sin_family != AF_INET || ntohs(local.sin_port) != port) continue;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) continue;
    if (ntohs(peer.sin_port) != remote_port) continue;
    if (!partial.empty()) send(fd, partial.data(), partial.size(), MSG_NOSIGNAL);
    shutdown(fd, SHUT_RDWR);
  }
}

const char kNotFound[] = "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>";

}  // namespace

std::string RecordedRequest::Header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (SameName(k, name)) return v;
  return std::string();
}

bool RecordedRequest::HasHeader(const std::string& name) const {
  for (const auto& kv : headers)
    if (SameName(kv.first, name)) return true;
  return false;
}

struct FakeBbs::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::atomic<bool> stopping{false};
  std::atomic<bool> ignore_conditions{false};
  std::atomic<std::size_t> body_bytes{0};
  mutable std::mutex mu;
  std::map<std::string, Route> routes;
  std::vector<RecordedRequest> requests;
  std::map<std::string, std::uint64_t> body_bytes_sent;
  std::map<std::string, std::size_t> faults_served;
  std::string random_prefix;
  int random_percent = 0;
  std::mt19937 random_faults;

  // The fault this GET meets, if any (called under the lock).
  std::optional<Fault> TakeFault(const std::string& path, Route& stored) {
    std::optional<Fault> fault;
    if (!stored.faults.empty()) {
      fault = stored.faults.front();
      stored.faults.pop_front();
    } else if (random_percent > 0 && path.rfind(random_prefix, 0) == 0 &&
               static_cast<int>(random_faults() % 100) < random_percent) {
      fault = static_cast<Fault>(random_faults() % 5);
    }
    if (fault) ++faults_served[path];
    return fault;
  }

  // Answers with the fault; the request was recorded with the status it got.
  void Fail(Fault fault, const httplib::Request& req, const Route& route, httplib::Response& res) {
    if (fault == Fault::Busy || fault == Fault::TooMany) {
      res.status = fault == Fault::Busy ? 503 : 429;
      res.set_content("<html><body>busy, try again later</body></html>", "text/html");
      return;
    }
    if (fault == Fault::Drop) {
      // The first header lines go out first: a client resends a request silently when a
      // kept-alive connection closes before a whole header line came, hiding the fault.
      DropConnection(port, req.remote_port, "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n");
      res.status = 500;
      return;
    }
    auto body = std::make_shared<std::string>(route.body);
    const std::size_t half = body->size() / 2;
    auto provide = [body, half](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= half) return false;  // the connection is cut here
      return sink.write(body->data() + offset, half - offset);
    };
    res.status = 200;
    if (fault == Fault::CutBody) {
      res.set_content_provider(
          body->size(), route.content_type,
          [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) { return provide(offset, sink); });
    } else {
      res.set_chunked_content_provider(route.content_type, provide);
    }
  }

  // Body bytes handed to sockets, per path and in all.
  void CountSent(const std::string& path, std::uint64_t n) {
    body_bytes += n;
    std::lock_guard<std::mutex> lock(mu);
    body_bytes_sent[path] += n;
  }

  // Answers for the hostile switches; false when the route is an ordinary one.
  bool HandleHostile(const RecordedRequest& rec, const Route& route, httplib::Response& res) {
    using H = Route::Hostile;
    if (route.hostile == H::None) return false;
    const std::string path = rec.path;
    if (route.hostile == H::Truncated) {
      if (rec.method == "HEAD") {
        res.set_header("Content-Length", std::to_string(route.body.size()));
        return true;
      }
      // Announces the whole body (or sends it chunked) and hangs up after the first bytes.
      auto body = std::make_shared<std::string>(route.body.substr(0, route.truncate_at));
      auto cut = [this, path, body](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size() || stopping.load()) return false;
        if (!sink.write(body->data() + offset, body->size() - offset)) return false;
        CountSent(path, body->size() - offset);
        return true;
      };
      if (route.chunked) res.set_chunked_content_provider(route.content_type, cut);
      else
        res.set_content_provider(
            route.body.size(), route.content_type,
            [cut](std::size_t offset, std::size_t, httplib::DataSink& sink) { return cut(offset, sink); });
      return true;
    }
    if (route.hostile == H::Silent) {
      for (int waited = 0; waited < kLongestSilenceMs && !stopping.load(); waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      res.status = 500;
      return true;
    }
    const bool endless = route.hostile == H::Endless;
    const std::uint64_t length = endless ? route.body.size() : route.huge_length;
    if (rec.method == "HEAD") {
      // The size a normal answer would announce (the endless one comes after a sane size
      // check), with no body.
      res.set_header("Content-Length", std::to_string(length));
      return true;
    }
    auto head = std::make_shared<std::string>(route.body);
    auto filler = std::make_shared<std::string>(kFillerPiece, 'x');
    auto provide = [this, path, head, filler](std::size_t offset, std::size_t most, httplib::DataSink& sink) {
      if (stopping.load() || offset >= kMostFiller) return false;
      const std::string& piece = offset < head->size() ? *head : *filler;
      std::size_t from = offset < head->size() ? offset : 0;
      std::size_t n = std::min(piece.size() - from, most);
      if (!sink.write(piece.data() + from, n)) return false;
      CountSent(path, n);
      return true;
    };
    if (endless) {
      res.set_chunked_content_provider(route.content_type, [provide](std::size_t offset, httplib::DataSink& sink) {
        return provide(offset, kFillerPiece, sink);
      });
    } else {
      res.set_content_provider(static_cast<std::size_t>(length), route.content_type, provide);
    }
    return true;
  }

  void Handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec;
    rec.method = req.method;
    rec.remote_port = req.remote_port;
    std::string target = req.target.empty() ? req.path : req.target;
    std::size_t q = target.find('?');
    rec.path = target.substr(0, q);
    if (q != std::string::npos) rec.query = target.substr(q + 1);
    for (const auto& kv : req.headers) {
      // httplib adds the socket's addresses as pseudo headers; they were not sent.
      if (kv.first == "REMOTE_ADDR" || kv.first == "REMOTE_PORT" || kv.first == "LOCAL_ADDR" ||
          kv.first == "LOCAL_PORT")
        continue;
      rec.headers.insert(kv);
    }

    Route route;
    std::optional<Fault> fault;
    {
      // The answer is made from one state of the route and recorded in the same step, so an
      // edit (a growing dat) falls wholly before or after it in the record.
      std::lock_guard<std::mutex> lock(mu);
      auto it = routes.find(rec.path);
      const bool found = it != routes.end();
      if (found) {
        if (req.method == "GET") fault = TakeFault(rec.path, it->second);
        route = it->second;
      }
      if (fault) {
        const bool busy = *fault == Fault::Busy || *fault == Fault::TooMany;
        rec.status = busy ? (*fault == Fault::Busy ? 503 : 429) : *fault == Fault::Drop ? 0 : 200;
      } else {
        // httplib would cut the body to the Range by itself (and keep the status); the answer
        // is made here instead.
        const_cast<httplib::Request&>(req).ranges.clear();
        if (!found) {
          route.status = 404;
          route.body = kNotFound;
          route.content_type = "text/html";
        } else if (route.status == 200) {
          res.set_header("Last-Modified", HttpDate(route.modified));
          ApplyConditions(rec, route, res);
        }
        if (req.method == "HEAD" && route.head_status != 0) route.status = route.head_status;
        rec.status = route.status;
        rec.body_size = req.method == "HEAD" ? 0 : route.body.size();
      }
      requests.push_back(rec);
    }
    if (fault) {
      Fail(*fault, req, route, res);
      return;
    }
    res.status = route.status;
    for (const auto& [k, v] : route.headers) res.set_header(k, v);
    if (HandleHostile(rec, route, res)) return;
    if (!route.chunked && route.slow_chunk == 0) {
      if (rec.method != "HEAD") CountSent(rec.path, route.body.size());
      res.set_content(route.body, route.content_type);
      return;
    }
    auto body = std::make_shared<std::string>(std::move(route.body));
    std::size_t piece = route.slow_chunk ? route.slow_chunk : std::max<std::size_t>(body->size(), 1);
    int delay = route.slow_delay_ms;
    const std::string path = rec.path;
    auto held = route.held;
    auto send = [this, body, piece, delay, path, held](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= body->size()) return true;
      if (stopping.load()) return false;
      bool released = held && !held->load();
      std::size_t n = released ? body->size() - offset : std::min(piece, body->size() - offset);
      if (!sink.write(body->data() + offset, n)) return false;
      CountSent(path, n);
      if (delay > 0 && !released) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      return true;
    };
    if (route.chunked) {
      res.set_chunked_content_provider(route.content_type, [body, send](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= body->size()) {
          sink.done();
          return true;
        }
        return send(offset, sink);
      });
    } else {
      res.set_content_provider(
          body->size(), route.content_type,
          [send](std::size_t offset, std::size_t, httplib::DataSink& sink) { return send(offset, sink); });
    }
  }

  // If-Modified-Since and Range on a 200 route, as the service's server answers them.
  void ApplyConditions(const RecordedRequest& rec, Route& route, httplib::Response& res) {
    if (ignore_conditions.load()) return;
    if (rec.HasHeader("If-Modified-Since")) {
      std::int64_t since = ParseHttpDate(rec.Header("If-Modified-Since"));
      if (since >= 0 && route.modified <= since) {
        route.status = 304;
        route.body.clear();
        route.chunked = false;
        route.slow_chunk = 0;
        return;
      }
    }
    std::int64_t first = 0, last = 0;
    if (!rec.HasHeader("Range") || !ParseRange(rec.Header("Range"), first, last)) return;
    const std::int64_t size = static_cast<std::int64_t>(route.body.size());
    if (first >= size) {
      route.status = 416;
      route.body.clear();
      route.chunked = false;
      route.slow_chunk = 0;
      res.set_header("Content-Range", "bytes */" + std::to_string(size));
      return;
    }
    if (last < 0 || last >= size) last = size - 1;
    if (route.range_answer == RangeAnswer::Shifted) {
      // Another start than asked, told truly in Content-Range.
      first = std::clamp<std::int64_t>(first + route.range_shift, 0, size - 1);
      last = std::max(last, first);
    }
    route.status = route.range_answer == RangeAnswer::PartAs200 ? 200 : 206;
    route.body = route.body.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(last - first + 1));
    if (route.range_answer == RangeAnswer::PartAs200) return;
    const std::string range =
        "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(size);
    if (route.range_answer == RangeAnswer::MultiPart) {
      const std::string type = route.content_type;
      route.content_type = "multipart/byteranges; boundary=PIOPART";
      route.body = "\r\n--PIOPART\r\nContent-Type: " + type + "\r\nContent-Range: " + range + "\r\n\r\n" + route.body +
                   "\r\n--PIOPART--\r\n";
    } else if (route.range_answer != RangeAnswer::NoContentRange) {
      res.set_header("Content-Range", range);
    }
  }

  template <typename F>
  void Edit(const std::string& path, F change) {
    std::lock_guard<std::mutex> lock(mu);
    change(routes[path]);
  }
};

FakeBbs::FakeBbs() : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  auto handler = [impl](const httplib::Request& req, httplib::Response& res) { impl->Handle(req, res); };
  impl->server.Get(".*", handler);
  // Like a real server: one connection carries many requests.
  impl->server.set_keep_alive_max_count(1000);
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  if (impl->port <= 0) {
    std::fprintf(stderr, "FakeBbs: cannot bind a port on 127.0.0.1\n");
    std::abort();
  }
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  // Requests made before listen() starts wait in the socket's backlog, but a test that
  // stops at once should find the loop running.
  for (int i = 0; i < 30000 && !impl->server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!impl->server.is_running()) {
    std::fprintf(stderr, "FakeBbs: the server loop did not start\n");
    std::abort();
  }
}

namespace {

// Shuts down every connection this process accepted on `port` (not the listening socket).
// A client's kept-alive connection would otherwise hold a server thread in its idle wait, and
// the stop, for seconds. The descriptors stay open for the server to close.
void CutAcceptedConnections(int port) {
  for (int fd = 0; fd < 4096; ++fd) {
    sockaddr_in local{};
    socklen_t len = sizeof(local);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) != 0) continue;
    if (local.sin_family != AF_INET || ntohs(local.sin_port) != port) continue;
    int listening = 0;
    socklen_t size = sizeof(listening);
    if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening) continue;
    shutdown(fd, SHUT_RDWR);
  }
}

}  // namespace

FakeBbs::~FakeBbs() {
  impl_->stopping.store(true);
  impl_->server.stop();
  CutAcceptedConnections(impl_->port);
  if (impl_->thread.joinable()) impl_->thread.join();
}

int FakeBbs::port() const { return impl_->port; }

std::string FakeBbs::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::string FakeBbs::Url(const std::string& path) const { return BaseUrl() + path; }

void FakeBbs::SetBody(const std::string& path, const std::string& body, const std::string& content_type, int status) {
  impl_->Edit(path, [&](Route& r) {
    std::int64_t modified = r.modified;
    r = Route();
    r.body = body;
    r.content_type = content_type;
    r.status = status;
    r.modified = modified;
    Touch(r);
  });
}

std::size_t FakeBbs::AppendBody(const std::string& path, const std::string& more) {
  std::size_t recorded = 0;
  impl_->Edit(path, [&](Route& r) {
    r.body += more;
    Touch(r);
    recorded = impl_->requests.size();
  });
  return recorded;
}

void FakeBbs::SetStatus(const std::string& path, int status) {
  impl_->Edit(path, [&](Route& r) { r.status = status; });
}

void FakeBbs::SetGoneThreadPage(const std::string& path, GoneThreadPage which) {
  SetBody(path, GoneThreadPageText(which), "text/html");
}

void FakeBbs::SetHeadStatus(const std::string& path, int status) {
  impl_->Edit(path, [&](Route& r) { r.head_status = status; });
}

void FakeBbs::SetFaults(const std::string& path, const std::vector<Fault>& faults) {
  impl_->Edit(path, [&](Route& r) { r.faults.assign(faults.begin(), faults.end()); });
}

void FakeBbs::SetRandomFaults(const std::string& prefix, int percent, unsigned seed) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->random_prefix = prefix;
  impl_->random_percent = percent;
  impl_->random_faults.seed(seed);
}

std::size_t FakeBbs::FaultCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  auto it = impl_->faults_served.find(path);
  return it == impl_->faults_served.end() ? 0 : it->second;
}

void FakeBbs::SetChunked(const std::string& path, bool chunked) {
  impl_->Edit(path, [&](Route& r) { r.chunked = chunked; });
}

void FakeBbs::SetSlow(const std::string& path, std::size_t chunk_bytes, int delay_ms) {
  impl_->Edit(path, [&](Route& r) {
    r.slow_chunk = chunk_bytes;
    r.slow_delay_ms = delay_ms;
  });
}

void FakeBbs::SetEndless(const std::string& path) {
  impl_->Edit(path, [&](Route& r) { r.hostile = Route::Hostile::Endless; });
}

void FakeBbs::SetHugeLength(const std::string& path, std::uint64_t length) {
  impl_->Edit(path, [&](Route& r) {
    r.hostile = Route::Hostile::HugeLength;
    r.huge_length = length;
  });
}

void FakeBbs::SetTruncated(const std::string& path, std::size_t sent) {
  impl_->Edit(path, [&](Route& r) {
    r.hostile = Route::Hostile::Truncated;
    r.truncate_at = std::min(sent, r.body.size());
  });
}

void FakeBbs::SetRangeAnswer(const std::string& path, RangeAnswer how, std::int64_t shift) {
  impl_->Edit(path, [&](Route& r) {
    r.range_answer = how;
    r.range_shift = shift;
  });
}

void FakeBbs::SetSilent(const std::string& path) {
  impl_->Edit(path, [&](Route& r) { r.hostile = Route::Hostile::Silent; });
}

std::uint64_t FakeBbs::BodyBytesSent(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  auto it = impl_->body_bytes_sent.find(path);
  return it == impl_->body_bytes_sent.end() ? 0 : it->second;
}

std::size_t FakeBbs::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  std::set<int> ports;
  for (const RecordedRequest& r : impl_->requests) ports.insert(r.remote_port);
  return ports.size();
}

void FakeBbs::DropConnections() { CutAcceptedConnections(impl_->port); }

void FakeBbs::SetHeld(const std::string& path, bool held) {
  impl_->Edit(path, [&](Route& r) {
    if (held) {
      r.held = std::make_shared<std::atomic<bool>>(true);
    } else if (r.held) {
      r.held->store(false);
    }
  });
}

void FakeBbs::SetModified(const std::string& path, std::int64_t seconds) {
  impl_->Edit(path, [&](Route& r) { r.modified = seconds; });
}

void FakeBbs::SetGzipBomb(const std::string& path, std::uint64_t inflated) {
  z_stream z{};
  // 15 + 16: a gzip header and trailer around the deflate stream.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  const std::string zeros(1 << 20, '\0');
  std::string out, piece(1 << 16, '\0');
  for (std::uint64_t left = inflated;;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
    left -= n;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(n);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    int rc = Z_OK;
    do {
      z.next_out = reinterpret_cast<Bytef*>(piece.data());
      z.avail_out = static_cast<uInt>(piece.size());
      rc = deflate(&z, flush);
      out.append(piece.data(), piece.size() - z.avail_out);
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    if (left == 0) break;
  }
  deflateEnd(&z);
  // A type httplib would not compress again.
  SetBody(path, out, "application/octet-stream");
  SetHeader(path, "Content-Encoding", "gzip");
}

void FakeBbs::SetHeader(const std::string& path, const std::string& name, const std::string& value) {
  impl_->Edit(path, [&](Route& r) {
    for (auto& kv : r.headers) {
      if (SameName(kv.first, name)) {
        kv.second = value;
        return;
      }
    }
    r.headers.emplace_back(name, value);
  });
}

void FakeBbs::Remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->routes.erase(path);
}

std::string FakeBbs::Body(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  auto it = impl_->routes.find(path);
  return it == impl_->routes.end() ? std::string() : it->second.body;
}

void FakeBbs::SetIgnoreConditions(bool ignore) { impl_->ignore_conditions.store(ignore); }

std::size_t FakeBbs::BodyBytesSent() const { return impl_->body_bytes.load(); }

std::vector<RecordedRequest> FakeBbs::Requests() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests;
}

std::size_t FakeBbs::RequestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return impl_->requests.size();
}

std::size_t FakeBbs::RequestCount(const std::string& path) const {
  std::lock_guard<std::mutex> lock(impl_->mu);
  return static_cast<std::size_t>(std::count_if(impl_->requests.begin(), impl_->requests.end(),
                                                [&](const RecordedRequest& r) { return r.path == path; }));
}

void FakeBbs::ClearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mu);
  impl_->requests.clear();
  impl_->body_bytes.store(0);
}

}  // namespace pio::test
