// HTTP transfers through libcurl. The request carries the program's user agent and nothing
// else (curl's default Accept header is removed) besides a line the caller asks for; curl
// keeps no cache, so every fetch goes to the server.
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/fs.h"
#include "platform/http.h"
#include "platform/http_adapter.h"

namespace pio::platform {
namespace {

// Give up on a server that accepts no connection within this time, or that sends less than
// one byte per second for a minute; the overall deadline of each request bounds the rest.
constexpr long kConnectTimeoutMs = 30000;
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 10;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One easy handle per thread, kept between requests so that its connection to a server stays
// open (keep-alive); curl reopens a connection the server has dropped. Freed when the thread
// ends.
struct ThreadConnection {
  CURL* curl = nullptr;
  curl_slist* headers = nullptr;
  ~ThreadConnection() {
    if (curl) curl_easy_cleanup(curl);
    if (headers) curl_slist_free_all(headers);
  }
};
thread_local ThreadConnection t_connection;

// An empty "Accept:" line removes curl's default one: no header besides Host and User-Agent.
constexpr char kNoAccept[] = "Accept:";

// Called at least once a second, also while nothing arrives, so a stop is never delayed by a
// silent server.
// A GET (`user` set) also tells how far its body is.
int Progress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  if (user && received > 0) TransferProgress(static_cast<std::uint64_t>(received), false);
  return TransferStopRequested() ? 1 : 0;
}

// The thread's handle with every option of one request set: the connection survives, the
// options of the last request do not.
CURL* PrepareRequest(const std::string& url, std::uint32_t deadline_ms) {
  GlobalInit();
  ThreadConnection& c = t_connection;
  if (!c.curl) {
    c.curl = curl_easy_init();
    if (!c.curl) return nullptr;
    c.headers = curl_slist_append(nullptr, kNoAccept);
  } else {
    curl_easy_reset(c.curl);
  }
  CURL* curl = c.curl;
  const long deadline = static_cast<long>(RealDeadlineMs(deadline_ms));
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, c.headers);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::min(kConnectTimeoutMs, deadline));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, deadline);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  return curl;
}

struct Sink {
  std::string data;
  std::uint64_t limit = 0;
  bool too_big = false;
};

// Returning short aborts the transfer: a piece past the limit, or a stop.
size_t WriteBody(char* ptr, size_t size, size_t nmemb, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * nmemb;
  if (!AppendWithinLimit(sink->data, ptr, n, sink->limit)) {
    sink->too_big = true;
    return 0;
  }
  if (TransferStopRequested()) return 0;
  return n;
}

// A request's own header list: the thread's list plus the caller's line; freed with the list.
// Without a line there is none, and the thread's list stays in use.
struct HeaderList {
  curl_slist* list = nullptr;
  explicit HeaderList(const std::string& line) {
    if (line.empty()) return;
    list = curl_slist_append(nullptr, kNoAccept);
    if (!list) return;
    curl_slist* more = curl_slist_append(list, line.c_str());
    if (more) {
      list = more;
    } else {
      curl_slist_free_all(list);
      list = nullptr;
    }
  }
  ~HeaderList() {
    if (list) curl_slist_free_all(list);
  }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
};

// The headers of interest of the last answer: a followed redirect starts anew.
struct HeaderSink {
  std::string content_range;
};

bool StartsWithNoCase(const char* text, std::size_t n, const char* prefix) {
  const std::size_t k = std::strlen(prefix);
  if (n < k) return false;
  for (std::size_t i = 0; i < k; ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

size_t ReadHeader(char* line, size_t size, size_t nmemb, void* user) {
  auto* sink = static_cast<HeaderSink*>(user);
  const size_t n = size * nmemb;
  if (StartsWithNoCase(line, n, "http/")) {
    *sink = HeaderSink();
  } else if (StartsWithNoCase(line, n, "content-range:")) {
    std::string value(line + 14, n - 14);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
    sink->content_range = value;
  }
  return n;
}

// Why a transfer failed, in the seam's terms.
HttpFailure FailureOf(CURLcode rc, bool too_big) {
  if (too_big) return HttpFailure::TooLarge;
  switch (rc) {
    case CURLE_OPERATION_TIMEDOUT: return HttpFailure::Timeout;
    case CURLE_FILESIZE_EXCEEDED: return HttpFailure::TooLarge;
    case CURLE_PARTIAL_FILE: return HttpFailure::Truncated;
    case CURLE_ABORTED_BY_CALLBACK: return HttpFailure::Stopped;
    default: return HttpFailure::Network;
  }
}

// A failed transfer in curl's words, with the system's for the socket call that failed
// ("... Couldn't connect to server (Connection refused)").
std::string TransportReason(CURL* curl, CURLcode rc, const char* error) {
  std::string reason = error[0] ? std::string(error) : std::string(curl_easy_strerror(rc));
  long os_errno = 0;
  if (curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &os_errno) == CURLE_OK && os_errno != 0)
    reason += " (" + OsErrorText(os_errno) + ")";
  return reason;
}

// A HEAD answer has no body; a server that sends one anyway is not listened to.
size_t RefuseBody(char*, size_t, size_t, void*) { return 0; }

}  // namespace

bool TransferHead(const std::string& url, std::uint32_t deadline_ms, HttpHeadAnswer& answer) {
  CURL* curl = PrepareRequest(url, deadline_ms);
  if (!curl) return FailedHead(answer, HttpFailure::Network, "no connection handle");
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, RefuseBody);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  CURLcode rc = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (rc != CURLE_OK) return FailedHead(answer, FailureOf(rc, false), TransportReason(curl, rc, error));
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status == 0) return FailedHead(answer, HttpFailure::Network, "no status line");
  curl_off_t length = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) length = -1;
  answer.status = static_cast<int>(status);
  answer.length = static_cast<std::int64_t>(length);
  answer.reason = HeadReason(answer.status, answer.length);
  return true;
}

// The status code, Last-Modified, Content-Range and Content-Type are read; the body is
// delivered whatever the status. curl refuses a body shorter than its Content-Length and a
// chunked answer cut before its last chunk (CURLE_PARTIAL_FILE).
bool TransferAnswer(const std::string& url, const std::string& header_line, HttpAnswer& answer, std::uint64_t max_bytes,
                    std::uint32_t deadline_ms, bool gzip) {
  answer = HttpAnswer();
  auto fail = [&answer](HttpFailure failure, std::string reason) {
    const std::uint64_t wire = answer.wire_bytes;
    answer = HttpAnswer();
    answer.failure = failure;
    answer.reason = std::move(reason);
    answer.wire_bytes = wire;
    return false;
  };
  if (TransferStopRequested()) return fail(HttpFailure::Stopped, "stopped");
  HeaderList headers(header_line);
  if (!header_line.empty() && !headers.list) return fail(HttpFailure::Network, "out of memory");
  CURL* curl = PrepareRequest(url, deadline_ms);
  if (!curl) return fail(HttpFailure::Network, "no connection handle");
  Sink sink;
  sink.limit = max_bytes;
  HeaderSink header_sink;
  char error[CURL_ERROR_SIZE] = {};
  // The list outlives the request; the next request's reset drops the handle's pointer to it.
  if (headers.list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, ReadHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &header_sink);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  // Only gzip, only when asked: a ranged request must get the bytes of the file itself.
  if (gzip) curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
  // An announced length over the limit ends the request before any body is read.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(std::min<std::uint64_t>(max_bytes, INT64_MAX)));
  curl_easy_setopt(curl, CURLOPT_FILETIME, 1L);
  CURLcode rc = curl_easy_perform(curl);
  curl_off_t wire = 0;
  if (curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &wire) == CURLE_OK && wire > 0)
    answer.wire_bytes = static_cast<std::uint64_t>(wire);
  // The error buffer is the handle's until the next request; the reason is copied now.
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  if (TransferStopRequested()) return fail(HttpFailure::Stopped, "stopped");
  if (rc != CURLE_OK || sink.too_big) {
    // What crossed the network before the failure cost as much as a success.
    if (answer.wire_bytes > 0) TransferReceived(static_cast<std::uint32_t>(answer.wire_bytes));
    return fail(FailureOf(rc, sink.too_big),
                sink.too_big ? std::string("over the size limit") : TransportReason(curl, rc, error));
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t modified = -1;
  if (curl_easy_getinfo(curl, CURLINFO_FILETIME_T, &modified) != CURLE_OK) modified = -1;
  const char* type = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) answer.content_type = type;
  answer.status = static_cast<int>(status);
  answer.last_modified = modified;
  if (!header_sink.content_range.empty()) ReadContentRange(header_sink.content_range, answer);
  answer.body = std::move(sink.data);
  answer.reason = "HTTP " + std::to_string(status);
  TransferReceived(static_cast<std::uint32_t>(answer.wire_bytes));
  return true;
}

}  // namespace pio::platform
