// HTTP through WinINet with the program's user agent and no extra headers.
//
// Each thread keeps one session (root handle) for all its requests, so WinINet keeps the
// connection to a server open between them and reopens it when the server has dropped it.
// WinINet's calls block without a way to look at stop_requested, so a watchdog thread closes
// the session of a request that passed its deadline or that a stop request ends; the blocked
// call then fails (under Wine only when the receive time-out set below passes) and the thread
// opens a new session for its next request.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/messages.h"
#include "app/runtime.h"
#include "net/http.h"

namespace pio {
namespace {

// Matching the libcurl side: a connection within 30 s, no silence longer than a minute.
constexpr DWORD kConnectTimeoutMs = 30000;
constexpr DWORD kStallMs = 60000;
constexpr DWORD kWatchdogPeriodMs = 250;

// The thread's session. Not closed when the thread ends: closing WinINet handles while the
// loader tears a thread down can deadlock, and the workers live as long as the process.
thread_local HINTERNET t_session = nullptr;

HINTERNET Session() {
  if (!t_session)
    t_session = ::InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  return t_session;
}

// One request in progress, as the watchdog sees it.
struct Watch {
  HINTERNET session;
  ULONGLONG deadline;  // GetTickCount64 value
  bool cancelled = false;
};

std::mutex g_watch_mutex;
std::vector<Watch*> g_watches;

// Closes handles of a request given up before its end off the calling thread: closing a
// request whose body is still coming makes WinINet read the rest first (Wine drains it for as
// long as a fast server keeps sending).
void CloseInBackground(HINTERNET first, HINTERNET second) {
  std::thread([first, second] {
    for (HINTERNET h : {first, second})
      if (h) ::InternetCloseHandle(h);
  }).detach();
}

void WatchdogLoop() {
  for (;;) {
    ::Sleep(kWatchdogPeriodMs);
    std::vector<HINTERNET> expired;
    {
      std::lock_guard<std::mutex> lock(g_watch_mutex);
      const ULONGLONG now = ::GetTickCount64();
      for (Watch* w : g_watches) {
        if (w->cancelled || (!stop_requested.load() && now < w->deadline)) continue;
        w->cancelled = true;
        expired.push_back(w->session);
      }
    }
    // Closing the session closes its child handles too, which ends their blocked calls.
    for (HINTERNET session : expired) CloseInBackground(session, nullptr);
  }
}

// Registers a request with the watchdog for its lifetime and owns its request handle.
class WatchedRequest {
 public:
  explicit WatchedRequest(std::uint32_t deadline_ms) {
    static std::once_flag started;
    std::call_once(started, [] { std::thread(WatchdogLoop).detach(); });
    session_ = Session();
    watch_.session = session_;
    watch_.deadline = ::GetTickCount64() + RealDeadlineMs(deadline_ms);
    if (!session_) return;
    receive_timeout_ = std::min<DWORD>(kStallMs, RealDeadlineMs(deadline_ms));
    SetTimeouts(session_);
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    g_watches.push_back(&watch_);
  }
  ~WatchedRequest() {
    if (!session_) return;
    bool cancelled = false;
    {
      std::lock_guard<std::mutex> lock(g_watch_mutex);
      g_watches.erase(std::find(g_watches.begin(), g_watches.end(), &watch_));
      cancelled = watch_.cancelled;
    }
    if (cancelled) {
      t_session = nullptr;  // closed by the watchdog, children and all
      return;
    }
    // Out of the watchdog's list, so nothing else closes them.
    if (complete_) {
      for (HINTERNET h : {request_, connection_})
        if (h) ::InternetCloseHandle(h);
    } else {
      CloseInBackground(request_, connection_);
    }
  }
  WatchedRequest(const WatchedRequest&) = delete;
  WatchedRequest& operator=(const WatchedRequest&) = delete;

  HINTERNET session() const { return session_; }
  // Windows passes a handle's time-outs on to its children; Wine reads them only from the
  // connection and request handles, so each level gets them.
  void SetTimeouts(HINTERNET handle) const {
    DWORD receive = receive_timeout_;
    DWORD connect = std::min<DWORD>(kConnectTimeoutMs, receive);
    ::InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof(connect));
    ::InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &receive, sizeof(receive));
    ::InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof(receive));
  }
  // Hands a child handle to this request; false (and the handle dropped) once cancelled.
  bool Keep(HINTERNET handle, bool is_connection = false) {
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    if (watch_.cancelled) return false;
    (is_connection ? connection_ : request_) = handle;
    return handle != nullptr;
  }
  HINTERNET connection() const { return connection_; }
  HINTERNET request() const { return request_; }
  // The answer was read to its end: closing the handles is quick and keeps the connection.
  void Complete() { complete_ = true; }
  bool Ended() {
    std::lock_guard<std::mutex> lock(g_watch_mutex);
    return watch_.cancelled || stop_requested.load();
  }

 private:
  HINTERNET session_ = nullptr;
  HINTERNET connection_ = nullptr;
  HINTERNET request_ = nullptr;
  bool complete_ = false;
  DWORD receive_timeout_ = kStallMs;
  Watch watch_{};
};

// The Content-Length header of an open request, or -1 when there is none.
long long AnnouncedLength(HINTERNET request) {
  char answer[32] = {};
  DWORD size = sizeof(answer) - 1;
  if (!::HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, answer, &size, nullptr)) return -1;
  return std::strtoll(answer, nullptr, 10);
}

// Sends `verb` for `url` on the thread's session and waits for the answer's headers. Built by
// parts (InternetOpenUrl only sends GET and takes no time-outs of its own under Wine). Always
// from the server: a cached answer would repeat the size or body of the last download and hide
// every new post. No accept types: the request carries no Accept header.
bool Send(WatchedRequest& req, const std::string& url, const char* verb) {
  char host[256] = {}, path[2048] = {}, extra[2048] = {};
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof(host);
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = sizeof(path);
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = sizeof(extra);
  if (!::InternetCrackUrlA(url.c_str(), 0, 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  if (!req.Keep(::InternetConnectA(req.session(), host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), true))
    return false;
  req.SetTimeouts(req.connection());
  std::string target = std::string(path) + extra;
  if (target.empty()) target = "/";
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  if (!req.Keep(::HttpOpenRequestA(req.connection(), verb, target.c_str(), nullptr, nullptr, nullptr, flags, 0)))
    return false;
  req.SetTimeouts(req.request());
  return ::HttpSendRequestA(req.request(), nullptr, 0, nullptr, 0) != FALSE;
}

// Reads the whole body, each read no larger than what has already arrived, so the loop looks
// at the stop request, the deadline and the limit after every piece, however slow the server.
bool Download(const std::string& url, std::string& body, std::uint64_t max_bytes, std::uint32_t deadline_ms) {
  body.clear();
  if (stop_requested.load()) return false;
  WatchedRequest req(deadline_ms);
  if (!req.session() || !Send(req, url, "GET")) return false;
  const long long announced = AnnouncedLength(req.request());
  if (announced > 0 && static_cast<unsigned long long>(announced) > max_bytes) return false;
  std::string received;
  char chunk[16384];
  for (;;) {
    DWORD available = 0;
    if (!::InternetQueryDataAvailable(req.request(), &available, 0, 0)) return false;
    if (req.Ended()) return false;
    DWORD got = 0;
    const DWORD ask = available == 0 ? 1 : std::min<DWORD>(available, sizeof(chunk));
    if (!::InternetReadFile(req.request(), chunk, ask, &got)) return false;
    if (got == 0) break;
    if (!AppendWithinLimit(received, chunk, got, max_bytes)) return false;
    if (req.Ended()) return false;
  }
  req.Complete();
  if (req.Ended()) return false;
  body = std::move(received);
  PostToWorker(Worker::NagatoYuki, TM_ADD_DOWNLOADED, body.size(), 0);
  return true;
}

}  // namespace

bool HttpFetch(const std::string& url, std::string& body, FetchKind kind) {
  const FetchLimits limits = LimitsOf(kind);
  return Download(url, body, limits.max_bytes, limits.deadline_ms);
}

bool HttpFetchLimited(const std::string& url, std::string& body, std::uint64_t max_bytes, std::uint32_t deadline_ms) {
  return Download(url, body, max_bytes, deadline_ms);
}

std::int64_t HttpContentLength(const std::string& url) {
  WatchedRequest req(kSizeCheckDeadlineMs);
  if (!req.session() || !Send(req, url, "HEAD")) return 0;
  req.Complete();  // a HEAD answer has no body to wait for
  const long long length = AnnouncedLength(req.request());
  return length > 0 ? length : 0;
}

}  // namespace pio
