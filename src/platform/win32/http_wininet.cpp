// HTTP through WinINet with the program's user agent and no extra headers.
//
// Each worker thread keeps one session (root handle) for all its requests, so WinINet keeps
// the connection to a server open between them and reopens it when the server has dropped it.
// WinINet's calls block and cannot be interrupted (under Wine not even by closing their
// handles), so each request runs on a helper thread while the caller waits in short slices,
// looking for a stop request and at the deadline. A request given up or failed is left to its
// helper, which ends by the time-outs set below and closes the session; the caller opens a new
// one.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/fs.h"
#include "platform/http.h"
#include "platform/http_adapter.h"

namespace pio::platform {
namespace {

// Matching the libcurl side: a connection within 30 s, no silence longer than a minute.
constexpr DWORD kConnectTimeoutMs = 30000;
constexpr DWORD kStallMs = 60000;
constexpr DWORD kWaitSliceMs = 250;

// The thread's session. Not closed when the thread ends: closing WinINet handles while the
// loader tears a thread down can deadlock, and the workers live as long as the process.
thread_local HINTERNET t_session = nullptr;

// Closes a WinINet handle when it goes out of scope.
struct NetHandle {
  HINTERNET h = nullptr;
  NetHandle() = default;
  ~NetHandle() {
    if (h) ::InternetCloseHandle(h);
  }
  NetHandle(const NetHandle&) = delete;
  NetHandle& operator=(const NetHandle&) = delete;
};

// One request shared by the caller and its helper thread.
struct Job {
  std::string url;
  std::string extra_headers;  // "Name: value\r\n" lines sent besides Host and User-Agent
  bool head = false;
  bool gzip = false;  // ask for a compressed answer and let WinINet decode it
  std::uint64_t max_bytes = 0;
  DWORD timeout_ms = kStallMs;
  HINTERNET session = nullptr;

  std::mutex mu;
  std::condition_variable changed;
  bool done = false;
  bool given_up = false;  // the caller left; the helper closes the session when it ends
  bool ok = false;
  long long length = -1;  // HEAD: the Content-Length header
  int status = 0;
  std::int64_t last_modified = -1;
  std::string body;
  std::string content_type, content_range;
  std::uint64_t wire_bytes = 0;
  HttpFailure failure = HttpFailure::None;
  DWORD error = 0;  // GetLastError of the call that failed, 0 when none did

  bool GivenUp() {
    std::lock_guard<std::mutex> lock(mu);
    return given_up;
  }
};

// Windows passes a handle's time-outs on to its children; Wine reads them only from the
// connection and request handles, so each level gets them.
void SetTimeouts(HINTERNET handle, DWORD timeout_ms) {
  DWORD receive = timeout_ms;
  DWORD connect = std::min<DWORD>(kConnectTimeoutMs, timeout_ms);
  ::InternetSetOptionA(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof(connect));
  ::InternetSetOptionA(handle, INTERNET_OPTION_SEND_TIMEOUT, &receive, sizeof(receive));
  ::InternetSetOptionA(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive, sizeof(receive));
}

// The Content-Length header of an open request, or -1 when there is none.
long long AnnouncedLength(HINTERNET request) {
  char answer[32] = {};
  DWORD size = sizeof(answer) - 1;
  if (!::HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, answer, &size, nullptr)) return -1;
  return std::strtoll(answer, nullptr, 10);
}

// Sends the request and waits for the answer's headers. Built by parts (InternetOpenUrl only
// sends GET and takes no time-outs of its own under Wine). Always from the server: a cached
// answer would repeat the size or body of the last download and hide every new post. No
// accept types: the request carries no Accept header.
bool Send(Job& job, NetHandle& connection, NetHandle& request) {
  char host[256] = {}, path[2048] = {}, extra[2048] = {};
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof(host);
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = sizeof(path);
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = sizeof(extra);
  if (!::InternetCrackUrlA(job.url.c_str(), 0, 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    ::SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return false;
  }
  connection.h = ::InternetConnectA(job.session, host, parts.nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (!connection.h) return false;
  SetTimeouts(connection.h, job.timeout_ms);
  std::string target = std::string(path) + extra;
  if (target.empty()) target = "/";
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  request.h =
      ::HttpOpenRequestA(connection.h, job.head ? "HEAD" : "GET", target.c_str(), nullptr, nullptr, nullptr, flags, 0);
  if (!request.h) return false;
  SetTimeouts(request.h, job.timeout_ms);
  std::string headers = job.extra_headers;
  if (job.gzip) {
    BOOL decode = TRUE;
    ::InternetSetOptionA(request.h, INTERNET_OPTION_HTTP_DECODING, &decode, sizeof(decode));
    headers += "Accept-Encoding: gzip\r\n";
  }
  return ::HttpSendRequestA(request.h, headers.empty() ? nullptr : headers.c_str(), static_cast<DWORD>(headers.size()),
                            nullptr, 0) != FALSE;
}

// A header of an open request as text; empty when there is none.
std::string HeaderText(HINTERNET request, DWORD which) {
  char text[1024] = {};
  DWORD size = sizeof(text) - 1;
  if (!::HttpQueryInfoA(request, which, text, &size, nullptr)) return std::string();
  return std::string(text, std::min<DWORD>(size, sizeof(text) - 1));
}

// Reads the whole body, each read no larger than what has already arrived, so the loop sees
// after every piece whether the caller has given up or the limit is passed. WinINet ends a
// body that stops short of its Content-Length as if it were complete: the length is compared
// here (a decoded answer's length is the compressed one's, so only the plain one is).
bool ReadBody(Job& job, HINTERNET request, std::string& received, HttpFailure& failure, DWORD& error) {
  const long long announced = AnnouncedLength(request);
  const bool encoded = !HeaderText(request, HTTP_QUERY_CONTENT_ENCODING).empty();
  if (announced > 0 && !encoded && static_cast<unsigned long long>(announced) > job.max_bytes) {
    failure = HttpFailure::TooLarge;
    return false;
  }
  char chunk[16384];
  for (;;) {
    DWORD available = 0;
    failure = HttpFailure::Network;
    if (job.GivenUp()) return false;
    if (!::InternetQueryDataAvailable(request, &available, 0, 0)) {
      error = ::GetLastError();
      failure = error == ERROR_INTERNET_TIMEOUT ? HttpFailure::Timeout : HttpFailure::Truncated;
      return false;
    }
    DWORD got = 0;
    const DWORD ask = available == 0 ? 1 : std::min<DWORD>(available, sizeof(chunk));
    if (!::InternetReadFile(request, chunk, ask, &got)) {
      error = ::GetLastError();
      failure = error == ERROR_INTERNET_TIMEOUT ? HttpFailure::Timeout : HttpFailure::Truncated;
      return false;
    }
    if (got == 0) break;
    if (!AppendWithinLimit(received, chunk, got, job.max_bytes)) {
      failure = HttpFailure::TooLarge;
      return false;
    }
    if (job.GivenUp()) return false;
  }
  if (announced >= 0 && !encoded && static_cast<unsigned long long>(announced) != received.size()) {
    failure = HttpFailure::Truncated;
    return false;
  }
  job.wire_bytes = encoded && announced >= 0 ? static_cast<std::uint64_t>(announced) : received.size();
  failure = HttpFailure::None;
  return true;
}

// Seconds since 1970 (UTC) of a SYSTEMTIME in UTC; -1 when it is no valid date.
std::int64_t UnixSeconds(const SYSTEMTIME& st) {
  FILETIME ft;
  if (!::SystemTimeToFileTime(&st, &ft)) return -1;
  ULARGE_INTEGER t;
  t.LowPart = ft.dwLowDateTime;
  t.HighPart = ft.dwHighDateTime;
  constexpr std::uint64_t kEpoch = 116444736000000000ULL;  // 1970-01-01 in 100 ns units since 1601
  if (t.QuadPart < kEpoch) return -1;
  return static_cast<std::int64_t>((t.QuadPart - kEpoch) / 10000000ULL);
}

// The status line's code and the Last-Modified header of an answer whose headers arrived.
void ReadStatus(HINTERNET request, int& status, std::int64_t& last_modified) {
  DWORD code = 0;
  DWORD size = sizeof(code);
  if (::HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &code, &size, nullptr))
    status = static_cast<int>(code);
  SYSTEMTIME modified;
  size = sizeof(modified);
  if (::HttpQueryInfoA(request, HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &modified, &size, nullptr))
    last_modified = UnixSeconds(modified);
}

void RunJob(const std::shared_ptr<Job>& job) {
  bool ok = false;
  long long length = -1;
  int status = 0;
  std::int64_t last_modified = -1;
  std::string received, content_type, content_range;
  HttpFailure failure = HttpFailure::Network;
  DWORD error = 0;
  auto connection = std::make_unique<NetHandle>();
  auto request = std::make_unique<NetHandle>();
  if (Send(*job, *connection, *request)) {
    ReadStatus(request->h, status, last_modified);
    content_type = HeaderText(request->h, HTTP_QUERY_CONTENT_TYPE);
    content_range = HeaderText(request->h, HTTP_QUERY_CONTENT_RANGE);
    if (job->head) {
      length = AnnouncedLength(request->h);
      ok = true;
    } else {
      ok = ReadBody(*job, request->h, received, failure, error);
    }
  } else {
    error = ::GetLastError();
    if (error == ERROR_INTERNET_TIMEOUT) failure = HttpFailure::Timeout;
  }
  // An answer read to its end closes at once and leaves the connection for the next request.
  if (ok) {
    request.reset();
    connection.reset();
  }
  bool close_session = false;
  {
    std::lock_guard<std::mutex> lock(job->mu);
    job->done = true;
    job->ok = ok;
    job->length = length;
    job->status = status;
    job->last_modified = last_modified;
    job->body = std::move(received);
    job->content_type = std::move(content_type);
    job->content_range = std::move(content_range);
    job->failure = ok ? HttpFailure::None : failure;
    job->error = ok ? 0 : error;
    // A failed request takes its session along: the caller opens a new one.
    close_session = job->given_up || !ok;
    job->changed.notify_all();
  }
  // Closing a request whose answer is still coming makes WinINet read the rest first (Wine
  // drains it for as long as a fast server keeps sending); the caller has its answer already.
  request.reset();
  connection.reset();
  if (close_session) ::InternetCloseHandle(job->session);
}

// The calling thread's helper: one thread that runs its requests one after another. Under Wine
// a request made while another request's thread was being torn down now and then never left
// the process, so requests no longer get a thread each. A request given up still runs to its
// end on its helper; the caller then takes a new one. A helper left idle for a while ends by
// itself; nothing is locked when the caller's thread ends (its state is only let go).
struct HelperState {
  std::mutex mu;
  std::condition_variable wake;
  std::shared_ptr<Job> next;
  bool ended = false;
};
constexpr auto kHelperIdle = std::chrono::minutes(2);

void HelperLoop(const std::shared_ptr<HelperState>& state) {
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock<std::mutex> lock(state->mu);
      if (!state->wake.wait_for(lock, kHelperIdle, [&] { return state->next != nullptr; })) {
        state->ended = true;
        return;
      }
      job = std::move(state->next);
    }
    RunJob(job);
  }
}

thread_local std::shared_ptr<HelperState> t_helper;

void HandToHelper(const std::shared_ptr<Job>& job) {
  if (t_helper) {
    std::lock_guard<std::mutex> lock(t_helper->mu);
    if (!t_helper->ended) {
      t_helper->next = job;
      t_helper->wake.notify_all();
      return;
    }
  }
  t_helper = std::make_shared<HelperState>();
  t_helper->next = job;
  std::thread([state = t_helper] { HelperLoop(state); }).detach();
}

// Runs the request on a helper and waits for it, at most until `deadline_ms` (program time)
// or a stop request. The finished job, or nullptr when it was given up.
std::shared_ptr<Job> Perform(const std::string& url, bool head, std::uint64_t max_bytes, std::uint32_t deadline_ms,
                             const std::string& extra_headers = std::string(), bool gzip = false,
                             HttpFailure* given_up = nullptr) {
  if (!t_session) t_session = ::InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (given_up) *given_up = HttpFailure::Network;
  if (!t_session) return nullptr;
  auto job = std::make_shared<Job>();
  job->url = url;
  job->extra_headers = extra_headers;
  job->head = head;
  job->gzip = gzip;
  job->max_bytes = max_bytes;
  const DWORD real_deadline = RealDeadlineMs(deadline_ms);
  job->timeout_ms = std::min<DWORD>(kStallMs, real_deadline);
  job->session = t_session;
  SetTimeouts(t_session, job->timeout_ms);
  HandToHelper(job);

  const ULONGLONG give_up_at = ::GetTickCount64() + real_deadline;
  std::unique_lock<std::mutex> lock(job->mu);
  while (!job->done) {
    if (TransferStopRequested() || ::GetTickCount64() >= give_up_at) {
      if (given_up) *given_up = TransferStopRequested() ? HttpFailure::Stopped : HttpFailure::Timeout;
      job->given_up = true;
      t_session = nullptr;  // the helper still uses it; it closes it when it ends
      t_helper.reset();     // busy with the request until then
      return nullptr;
    }
    job->changed.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs));
  }
  if (!job->ok) t_session = nullptr;  // its helper closes it
  return job;
}

// A failed request in words: what went wrong, and WinINet's text of its error code.
std::string FailureReason(HttpFailure failure, DWORD error) {
  std::string what;
  switch (failure) {
    case HttpFailure::Timeout: what = "timed out"; break;
    case HttpFailure::TooLarge: what = "over the size limit"; break;
    case HttpFailure::Truncated: what = "body cut short"; break;
    default: what = "connection failed"; break;
  }
  return error != 0 ? what + ": " + OsErrorText(static_cast<long>(error)) : what;
}

// A request Perform gave up (the deadline, a stop) or could not start.
const char* GivenUpReason(HttpFailure given_up) {
  if (given_up == HttpFailure::Timeout) return "deadline";
  return given_up == HttpFailure::Stopped ? "stopped" : "no connection";
}

}  // namespace

// WinINet follows a redirect of a HEAD itself; the status and length are the last answer's.
bool TransferHead(const std::string& url, std::uint32_t deadline_ms, HttpHeadAnswer& answer) {
  HttpFailure given_up = HttpFailure::Network;
  std::shared_ptr<Job> job = Perform(url, true, 0, deadline_ms, std::string(), false, &given_up);
  if (!job) return FailedHead(answer, given_up, GivenUpReason(given_up));
  if (!job->ok || job->status == 0) {
    HttpFailure failure = job->ok ? HttpFailure::Network : job->failure;
    if (failure != HttpFailure::Timeout) failure = HttpFailure::Network;
    return FailedHead(answer, failure, FailureReason(failure, job->error));
  }
  answer.status = job->status;
  answer.length = job->length >= 0 ? job->length : -1;
  answer.reason = HeadReason(answer.status, answer.length);
  return true;
}

// Fetches with a header line of the caller's (a range, a date): the status code,
// Last-Modified, Content-Type and Content-Range are read; the body is delivered whatever the
// status, within the same bounds.
bool TransferAnswer(const std::string& url, const std::string& header_line, HttpAnswer& answer, std::uint64_t max_bytes,
                    std::uint32_t deadline_ms, bool gzip) {
  answer = HttpAnswer();
  auto fail = [&answer](HttpFailure failure, std::string reason) {
    answer = HttpAnswer();
    answer.failure = failure;
    answer.reason = std::move(reason);
    return false;
  };
  if (TransferStopRequested()) return fail(HttpFailure::Stopped, "stopped");
  HttpFailure given_up = HttpFailure::Network;
  std::shared_ptr<Job> job = Perform(url, false, max_bytes, deadline_ms,
                                     header_line.empty() ? std::string() : header_line + "\r\n", gzip, &given_up);
  if (!job) return fail(given_up, GivenUpReason(given_up));
  if (TransferStopRequested()) return fail(HttpFailure::Stopped, "stopped");
  if (!job->ok || job->status == 0) {
    HttpFailure failure = job->ok ? HttpFailure::Network : job->failure;
    if (failure != HttpFailure::Timeout && failure != HttpFailure::TooLarge && failure != HttpFailure::Truncated)
      failure = HttpFailure::Network;
    return fail(failure, FailureReason(failure, job->error));
  }
  answer.status = job->status;
  answer.last_modified = job->last_modified;
  answer.content_type = std::move(job->content_type);
  if (!job->content_range.empty()) ReadContentRange(job->content_range, answer);
  answer.body = std::move(job->body);
  answer.wire_bytes = job->wire_bytes;
  answer.reason = "HTTP " + std::to_string(answer.status);
  TransferReceived(static_cast<std::uint32_t>(answer.wire_bytes));
  return true;
}

}  // namespace pio::platform
