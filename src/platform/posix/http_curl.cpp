// HTTP transfers through libcurl. The request carries the program's user agent and nothing
// else (curl's default Accept header is removed); curl keeps no cache, so every fetch goes to
// the server. Status codes are never examined: an error page is a successful body.
#include <curl/curl.h>

#include <mutex>

#include "app/messages.h"
#include "app/runtime.h"
#include "net/http.h"

namespace pio {
namespace {

// Give up on a server that accepts no connection within this time, or that sends less than
// one byte per second for a minute; the program's own waits would otherwise hang forever.
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 60;
constexpr long kMaxRedirects = 10;

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One easy handle with the common options; frees itself and its header list.
class Request {
 public:
  explicit Request(const std::string& url) {
    GlobalInit();
    curl_ = curl_easy_init();
    if (!curl_) return;
    headers_ = curl_slist_append(nullptr, "Accept:");  // no header besides Host and User-Agent
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(curl_, CURLOPT_FORBID_REUSE, 1L);
  }
  ~Request() {
    if (curl_) curl_easy_cleanup(curl_);
    if (headers_) curl_slist_free_all(headers_);
  }
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  CURL* get() const { return curl_; }

 private:
  CURL* curl_ = nullptr;
  curl_slist* headers_ = nullptr;
};

struct Sink {
  std::string data;
  bool limited = false;
  std::uint64_t limit = 0;
  bool too_big = false;
};

// stop_requested is tested after every piece received; returning short aborts the transfer.
size_t WriteBody(char* ptr, size_t size, size_t nmemb, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t n = size * nmemb;
  if (sink->limited && sink->data.size() + n > sink->limit) {
    sink->too_big = true;
    return 0;
  }
  sink->data.append(ptr, n);
  if (stop_requested.load()) return 0;
  return n;
}

// Also called while no data arrives, so a stalled server cannot delay the stop.
int Progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return stop_requested.load() ? 1 : 0; }

bool Fetch(const std::string& url, std::string& body, bool limited, std::uint64_t max_bytes) {
  body.clear();
  if (stop_requested.load()) return false;
  Request req(url);
  if (!req.get()) return false;
  Sink sink;
  sink.limited = limited;
  sink.limit = max_bytes;
  curl_easy_setopt(req.get(), CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(req.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(req.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(req.get(), CURLOPT_XFERINFOFUNCTION, Progress);
  if (limited) curl_easy_setopt(req.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_bytes));
  CURLcode rc = curl_easy_perform(req.get());
  if (rc != CURLE_OK || sink.too_big || stop_requested.load()) return false;
  body = std::move(sink.data);
  PostToWorker(Worker::NagatoYuki, TM_ADD_DOWNLOADED, static_cast<std::uint32_t>(body.size()), 0);
  return true;
}

// The headers are all that is wanted: the first piece of body ends the transfer.
size_t RefuseBody(char*, size_t, size_t, void*) { return 0; }

}  // namespace

bool HttpFetch(const std::string& url, std::string& body) { return Fetch(url, body, false, 0); }

bool HttpFetchLimited(const std::string& url, std::string& body, std::uint64_t max_bytes) {
  return Fetch(url, body, true, max_bytes);
}

std::int64_t HttpContentLength(const std::string& url) {
  Request req(url);
  if (!req.get()) return 0;
  curl_easy_setopt(req.get(), CURLOPT_WRITEFUNCTION, RefuseBody);
  CURLcode rc = curl_easy_perform(req.get());
  if (rc != CURLE_OK && rc != CURLE_WRITE_ERROR) return 0;
  long status = 0;
  curl_easy_getinfo(req.get(), CURLINFO_RESPONSE_CODE, &status);
  if (status == 0) return 0;
  curl_off_t length = -1;
  if (curl_easy_getinfo(req.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0)
    return 0;
  return static_cast<std::int64_t>(length);
}

// Ranged and conditional fetches: the status code and Last-Modified are read; the body is
// delivered whatever the status, as for HttpFetch.
namespace {

bool FetchAnswer(Request& req, curl_slist* headers, HttpAnswer& answer) {
  answer = HttpAnswer();
  if (!req.get() || !headers || stop_requested.load()) return false;
  Sink sink;
  curl_easy_setopt(req.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(req.get(), CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(req.get(), CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(req.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(req.get(), CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(req.get(), CURLOPT_FILETIME, 1L);
  CURLcode rc = curl_easy_perform(req.get());
  if (rc != CURLE_OK || sink.too_big || stop_requested.load()) return false;
  long status = 0;
  curl_easy_getinfo(req.get(), CURLINFO_RESPONSE_CODE, &status);
  curl_off_t modified = -1;
  if (curl_easy_getinfo(req.get(), CURLINFO_FILETIME_T, &modified) != CURLE_OK) modified = -1;
  answer.status = static_cast<int>(status);
  answer.last_modified = modified;
  answer.body = std::move(sink.data);
  PostToWorker(Worker::NagatoYuki, TM_ADD_DOWNLOADED, static_cast<std::uint32_t>(answer.body.size()), 0);
  return true;
}

// The request's header list with one more line; freed with the list.
struct HeaderList {
  curl_slist* list = nullptr;
  explicit HeaderList(const std::string& line) {
    list = curl_slist_append(nullptr, "Accept:");
    if (list && !line.empty()) {
      curl_slist* more = curl_slist_append(list, line.c_str());
      if (more) list = more;
      else {
        curl_slist_free_all(list);
        list = nullptr;
      }
    }
  }
  ~HeaderList() {
    if (list) curl_slist_free_all(list);
  }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;
};

}  // namespace

bool HttpFetchRange(const std::string& url, std::uint64_t from, HttpAnswer& answer) {
  Request req(url);
  HeaderList headers("Range: bytes=" + std::to_string(from) + "-");
  return FetchAnswer(req, headers.list, answer);
}

bool HttpFetchIfModified(const std::string& url, std::int64_t since, HttpAnswer& answer) {
  Request req(url);
  HeaderList headers(since >= 0 ? "If-Modified-Since: " + HttpDate(since) : std::string());
  return FetchAnswer(req, headers.list, answer);
}

}  // namespace pio
