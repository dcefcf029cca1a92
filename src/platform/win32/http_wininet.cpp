// HTTP through WinINet with the program's user agent and no extra headers.
#include <windows.h>
#include <wininet.h>

#include <cstdlib>
#include <string>

#include "app/messages.h"
#include "app/runtime.h"
#include "net/http.h"

namespace pio {
namespace {

// Closes a WinINet handle when it goes out of scope.
struct NetHandle {
  HINTERNET h;
  explicit NetHandle(HINTERNET handle) : h(handle) {}
  ~NetHandle() {
    if (h) ::InternetCloseHandle(h);
  }
  NetHandle(const NetHandle&) = delete;
  NetHandle& operator=(const NetHandle&) = delete;
};

HINTERNET OpenRoot() { return ::InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0); }

// Reads the whole body in fixed-size reads until the server has sent everything; the first
// availability answer can be 0 before data arrives, so it does not bound the transfer.
// Stops after the read in hand when the program is closing or the body passes the cap.
bool Download(const std::string& url, std::string& body, std::uint64_t max_bytes) {
  body.clear();
  if (stop_requested.load()) return false;
  NetHandle root(OpenRoot());
  if (!root.h) return false;
  NetHandle request(::InternetOpenUrlA(root.h, url.c_str(), "", 0, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (!request.h) return false;
  std::string received;
  char chunk[16384];
  for (;;) {
    DWORD got = 0;
    if (!::InternetReadFile(request.h, chunk, sizeof(chunk), &got)) return false;
    if (got == 0) break;
    received.append(chunk, got);
    if (stop_requested.load()) return false;
    if (received.size() > max_bytes) return false;
  }
  body = std::move(received);
  PostToWorker(Worker::NagatoYuki, TM_ADD_DOWNLOADED, body.size(), 0);
  return true;
}

}  // namespace

bool HttpFetch(const std::string& url, std::string& body) { return Download(url, body, UINT64_MAX); }

bool HttpFetchLimited(const std::string& url, std::string& body, std::uint64_t max_bytes) {
  return Download(url, body, max_bytes);
}

std::int64_t HttpContentLength(const std::string& url) {
  NetHandle root(OpenRoot());
  if (!root.h) return 0;
  // From the server: a cached answer would repeat the size of the last download and hide
  // every new post.
  NetHandle request(::InternetOpenUrlA(root.h, url.c_str(), "", 0, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (!request.h) return 0;
  char answer[32] = {};
  DWORD size = sizeof(answer) - 1;
  if (!::HttpQueryInfoA(request.h, HTTP_QUERY_CONTENT_LENGTH, answer, &size, nullptr)) return 0;
  return std::strtoll(answer, nullptr, 10);
}

// Ranged and conditional fetches: the status code and Last-Modified are read; the body is
// delivered whatever the status, as for HttpFetch.
namespace {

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

bool DownloadAnswer(const std::string& url, const std::string& header_line, HttpAnswer& answer) {
  answer = HttpAnswer();
  if (stop_requested.load()) return false;
  NetHandle root(OpenRoot());
  if (!root.h) return false;
  const std::string headers = header_line.empty() ? std::string() : header_line + "\r\n";
  // Never from or into the cache: the headers sent are the condition, and WinINet must not
  // answer a 304 or a part from what it kept.
  NetHandle request(::InternetOpenUrlA(root.h, url.c_str(), headers.c_str(), static_cast<DWORD>(headers.size()),
                                       INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (!request.h) return false;
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!::HttpQueryInfoA(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr))
    return false;
  SYSTEMTIME modified;
  size = sizeof(modified);
  if (::HttpQueryInfoA(request.h, HTTP_QUERY_LAST_MODIFIED | HTTP_QUERY_FLAG_SYSTEMTIME, &modified, &size, nullptr))
    answer.last_modified = UnixSeconds(modified);
  std::string received;
  char chunk[16384];
  for (;;) {
    DWORD got = 0;
    if (!::InternetReadFile(request.h, chunk, sizeof(chunk), &got)) return false;
    if (got == 0) break;
    received.append(chunk, got);
    if (stop_requested.load()) return false;
  }
  answer.status = static_cast<int>(status);
  answer.body = std::move(received);
  PostToWorker(Worker::NagatoYuki, TM_ADD_DOWNLOADED, answer.body.size(), 0);
  return true;
}

}  // namespace

bool HttpFetchRange(const std::string& url, std::uint64_t from, HttpAnswer& answer) {
  return DownloadAnswer(url, "Range: bytes=" + std::to_string(from) + "-", answer);
}

bool HttpFetchIfModified(const std::string& url, std::int64_t since, HttpAnswer& answer) {
  return DownloadAnswer(url, since >= 0 ? "If-Modified-Since: " + HttpDate(since) : std::string(), answer);
}

}  // namespace pio
