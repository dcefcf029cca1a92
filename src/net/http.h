// HTTP transfers with the program's user agent, bounded by what they fetch. No extra headers
// besides a range or a date asked for; status codes are examined only by the ranged and
// conditional fetches: otherwise an error page is delivered as a successful body.
//
// Every answer comes from a server we do not control, so every transfer is bounded: a size
// fitted to what is fetched (announced by Content-Length or actually sent, a larger answer is
// a failed download and memory never grows past it), an overall deadline besides the stall
// rule, and a stop request noticed within about a second. Each worker thread keeps one
// connection and reuses it across its requests; a dropped one is reopened on the next. The
// transfers themselves are the platform's (platform/http.h).
#pragma once
#include <cstdint>
#include <string>

#include "platform/http.h"

namespace pio {

// What a fetch is for; it decides the size limit and the deadline.
enum class FetchKind {
  Dat,            // a thread's dat file
  SubjectList,    // a board's subject.txt
  BoardTable,     // the board table page
  ThreadPage,     // a thread's first-post page (read for its title)
  VersionReply,   // the version check's answer
  UpdateProgram,  // the new executable of a self-update
  LinkedFile,     // an image or archive a post links to
};

struct FetchLimits {
  std::uint64_t max_bytes;    // a larger answer fails
  std::uint32_t deadline_ms;  // program time from the start of the request until it gives up
};
FetchLimits LimitsOf(FetchKind kind);

// The size check's deadline (program time); it transfers no body.
constexpr std::uint32_t kSizeCheckDeadlineMs = 30000;

// Whole body into `body` (which may hold NUL bytes; use body.size()). Returns false on
// failure, on a body over the kind's limit, past its deadline, or when a stop request ends
// the transfer, leaving `body` empty. On success the byte count goes to the commander
// (TM_ADD_DOWNLOADED, through the runtime's transfer hooks).
bool HttpFetch(const std::string& url, std::string& body, FetchKind kind = FetchKind::Dat);
// A whole GET that reports the answer: status, body (delivered whatever the status),
// Last-Modified, Content-Range, Content-Type and the bytes that crossed the network. Only a
// transport failure returns false, with `failure` and `reason` saying why. A dat and a
// subject list are asked for compressed (gzip) and decoded; the kind's limit bounds the
// decoded body.
bool HttpFetchAnswer(const std::string& url, HttpAnswer& answer, FetchKind kind);
// Whether a whole answer of this kind is asked for compressed.
bool AsksCompressed(FetchKind kind);
// As HttpFetch with explicit bounds: a body larger than `max_bytes` fails, and so does a
// transfer still running `deadline_ms` (program time) after it began.
bool HttpFetchLimited(const std::string& url, std::string& body, std::uint64_t max_bytes,
                      std::uint32_t deadline_ms = 300000);
// As HttpFetchAnswer with explicit bounds and no compression (a picture, an archive).
bool HttpFetchAnswerLimited(const std::string& url, HttpAnswer& answer, std::uint64_t max_bytes,
                            std::uint32_t deadline_ms);
// The size check: a HEAD request whose status and Content-Length come back as answered (the
// length -1 when there is none), judged by the caller (net/answer_outcome.h). False on a
// transport failure, with `failure` and `reason` saying why. No body is transferred.
bool HttpSizeCheck(const std::string& url, HttpHeadAnswer& answer);
// How the calling thread's last fetch ended, for a log line: "HTTP 503", "HTTP 404, no
// Content-Length" (a size check), or the transport's words ("connect: Connection refused").
const std::string& LastFetchReason();

// GET with "Range: bytes=<from>-". A 206 carries the bytes from `from` on; a server that
// ignores the header answers 200 with the whole file; 416 when `from` is past the end. False
// on failure or a stop request, with `answer` empty. The body bytes received are counted as
// HttpFetch counts them. Bounded by the kind's size and deadline as HttpFetch. Never asked
// compressed: a compressing server answers a ranged request for gzip with the whole file.
bool HttpFetchRange(const std::string& url, std::uint64_t from, HttpAnswer& answer, FetchKind kind = FetchKind::Dat);
// GET with "If-Modified-Since" built from `since` (seconds since 1970, UTC; none when
// negative). 304 means the resource did not change since then and carries no body. Asked
// compressed as HttpFetchAnswer asks.
bool HttpFetchIfModified(const std::string& url, std::int64_t since, HttpAnswer& answer,
                         FetchKind kind = FetchKind::SubjectList);

// "Sun, 06 Nov 1994 08:49:37 GMT" for seconds since 1970 (UTC).
std::string HttpDate(std::int64_t seconds);

}  // namespace pio
