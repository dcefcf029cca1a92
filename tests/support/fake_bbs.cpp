// httplib.h pulls in <chrono>, so this file is compiled with a UTF-8 execution charset (see
// tests/binaries.cmake); it holds no Japanese literals.
#include "support/fake_bbs.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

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
};

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

const char kNotFound[] =
    "<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>";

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
  mutable std::mutex mu;
  std::map<std::string, Route> routes;
  std::vector<RecordedRequest> requests;

  void Handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec;
    rec.method = req.method;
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
    bool found = false;
    {
      std::lock_guard<std::mutex> lock(mu);
      requests.push_back(rec);
      auto it = routes.find(rec.path);
      if (it != routes.end()) {
        route = it->second;
        found = true;
      }
    }
    if (!found) {
      res.status = 404;
      res.set_content(kNotFound, "text/html");
      return;
    }
    res.status = route.status;
    for (const auto& [k, v] : route.headers) res.set_header(k, v);
    if (!route.chunked && route.slow_chunk == 0) {
      res.set_content(route.body, route.content_type);
      return;
    }
    auto body = std::make_shared<std::string>(std::move(route.body));
    std::size_t piece = route.slow_chunk ? route.slow_chunk : std::max<std::size_t>(body->size(), 1);
    int delay = route.slow_delay_ms;
    auto held = route.held;
    auto send = [this, body, piece, delay, held](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= body->size()) return true;
      if (stopping.load()) return false;
      bool released = held && !held->load();
      std::size_t n = released ? body->size() - offset : std::min(piece, body->size() - offset);
      if (!sink.write(body->data() + offset, n)) return false;
      if (delay > 0 && !released) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      return true;
    };
    if (route.chunked) {
      res.set_chunked_content_provider(route.content_type,
                                       [body, send](std::size_t offset, httplib::DataSink& sink) {
                                         if (offset >= body->size()) {
                                           sink.done();
                                           return true;
                                         }
                                         return send(offset, sink);
                                       });
    } else {
      res.set_content_provider(body->size(), route.content_type,
                               [send](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 return send(offset, sink);
                               });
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
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  if (impl->port <= 0) {
    std::fprintf(stderr, "FakeBbs: cannot bind a port on 127.0.0.1\n");
    std::abort();
  }
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  // Requests made before listen() starts wait in the socket's backlog, but a test that
  // stops at once should find the loop running.
  for (int i = 0; i < 30000 && !impl->server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!impl->server.is_running()) {
    std::fprintf(stderr, "FakeBbs: the server loop did not start\n");
    std::abort();
  }
}

FakeBbs::~FakeBbs() {
  impl_->stopping.store(true);
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int FakeBbs::port() const { return impl_->port; }

std::string FakeBbs::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::string FakeBbs::Url(const std::string& path) const { return BaseUrl() + path; }

void FakeBbs::SetBody(const std::string& path, const std::string& body, const std::string& content_type,
                      int status) {
  impl_->Edit(path, [&](Route& r) {
    r = Route();
    r.body = body;
    r.content_type = content_type;
    r.status = status;
  });
}

void FakeBbs::AppendBody(const std::string& path, const std::string& more) {
  impl_->Edit(path, [&](Route& r) { r.body += more; });
}

void FakeBbs::SetStatus(const std::string& path, int status) {
  impl_->Edit(path, [&](Route& r) { r.status = status; });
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

void FakeBbs::SetHeld(const std::string& path, bool held) {
  impl_->Edit(path, [&](Route& r) {
    if (held) {
      r.held = std::make_shared<std::atomic<bool>>(true);
    } else if (r.held) {
      r.held->store(false);
    }
  });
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
}

}  // namespace pio::test
