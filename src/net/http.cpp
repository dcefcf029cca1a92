// Each kind of fetch with its bounds and header line, over the platform's transfers.
#include "net/http.h"

namespace pio {

// Shared by the whole fetches and HttpFetchIfModified, so a conditional subject list is still
// compressed.
bool AsksCompressed(FetchKind kind) { return kind == FetchKind::Dat || kind == FetchKind::SubjectList; }

// The kind picks the size limit, deadline and compression; the empty string sends no extra header
// line.
bool HttpFetchAnswer(const std::string& url, HttpAnswer& answer, FetchKind kind) {
  const FetchLimits limits = LimitsOf(kind);
  return platform::HttpGetAnswer(url, std::string(), answer, limits.max_bytes, limits.deadline_ms,
                                 AsksCompressed(kind));
}

// The status is dropped here, so an error page counts as success; the body is moved out whether or
// not ok is true.
bool HttpFetch(const std::string& url, std::string& body, FetchKind kind) {
  HttpAnswer answer;
  const bool ok = HttpFetchAnswer(url, answer, kind);
  body = std::move(answer.body);
  return ok;
}

// Bounds come from the caller instead of LimitsOf.
bool HttpFetchLimited(const std::string& url, std::string& body, std::uint64_t max_bytes, std::uint32_t deadline_ms) {
  return platform::HttpGet(url, body, max_bytes, deadline_ms);
}

bool HttpFetchAnswerLimited(const std::string& url, HttpAnswer& answer, std::uint64_t max_bytes,
                            std::uint32_t deadline_ms) {
  return platform::HttpGetAnswer(url, std::string(), answer, max_bytes, deadline_ms);
}

// Only the fixed deadline applies, because a HEAD carries no body that a size limit could bound.
bool HttpSizeCheck(const std::string& url, HttpHeadAnswer& answer) {
  return platform::HttpHead(url, answer, kSizeCheckDeadlineMs);
}

// Must be called on the thread whose fetch it explains.
const std::string& LastFetchReason() { return platform::LastTransferReason(); }

bool HttpFetchRange(const std::string& url, std::uint64_t from, HttpAnswer& answer, FetchKind kind) {
  const FetchLimits limits = LimitsOf(kind);
  return platform::HttpGetAnswer(url, "Range: bytes=" + std::to_string(from) + "-", answer, limits.max_bytes,
                                 limits.deadline_ms);
}

// A negative since sends no header, making this a plain unconditional GET.
bool HttpFetchIfModified(const std::string& url, std::int64_t since, HttpAnswer& answer, FetchKind kind) {
  const FetchLimits limits = LimitsOf(kind);
  return platform::HttpGetAnswer(url, since >= 0 ? "If-Modified-Since: " + HttpDate(since) : std::string(), answer,
                                 limits.max_bytes, limits.deadline_ms, AsksCompressed(kind));
}

}  // namespace pio
