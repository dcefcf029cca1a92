// The HTTP seam: bounded transfers with the program's user agent and no other header than
// the one a caller asks for. Status codes are only reported, never judged: an error page is a
// successful body. Every transfer has a size limit (announced or sent, a larger answer fails
// and memory never grows past it), an overall deadline besides the stall rule, and notices a
// stop request within about a second. Each thread keeps one connection across its requests.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/thread_scope.h"

namespace pio {

constexpr const char* kUserAgent = "Monazilla(MOSSKAPER_Pio/16)";

// Why a transfer failed. Network: refused, reset, name lookup or any other transport error;
// Timeout: the deadline or the stall rule; TooLarge: over the size limit (announced or sent);
// Truncated: a body shorter than its Content-Length, or a chunked answer cut before its end;
// Stopped: a stop request.
enum class HttpFailure { None, Network, Timeout, TooLarge, Truncated, Stopped };

// What a fetch that reports its status received: the status line's code, the body as sent
// (an error page included, decoded when it came compressed) and the Last-Modified header as
// seconds since 1970 (UTC), -1 when the server sent none or one that could not be read.
struct HttpAnswer {
  int status = 0;
  std::string body;
  std::int64_t last_modified = -1;
  // Content-Range of the answer ("bytes first-last/total"); -1 when absent or unreadable,
  // total -1 also for "*".
  std::int64_t range_first = -1, range_last = -1, range_total = -1;
  std::string content_type;      // as sent; empty when none
  std::uint64_t wire_bytes = 0;  // body bytes that crossed the network (compressed size when gzip)
  HttpFailure failure = HttpFailure::None;
  std::string reason;  // short text for logs: "HTTP 503", "connect: Connection refused"
};

// What a HEAD request received: the status line's code and the Content-Length header (-1 when
// the answer has none, or one that is no number).
struct HttpHeadAnswer {
  int status = 0;
  std::int64_t length = -1;
  HttpFailure failure = HttpFailure::None;
  std::string reason;  // "HTTP 404", "HTTP 200, no Content-Length", or the transport's words
};

namespace platform {

// How a transfer reaches the running program without depending on it: whether the user
// asked to stop, and the body bytes of each completed fetch. The program's wiring installs
// them for each of its threads; on a thread without them nothing stops a transfer and nothing
// is reported.
struct TransferHooks {
  const std::atomic<bool>* stop = nullptr;
  void (*received)(std::uint32_t bytes) = nullptr;
  // A GET on the calling thread: begun (0, false), `so_far` body bytes in hand as they arrive
  // (at least once a second while it lasts), over (`ended`, the bytes the network carried).
  void (*progress)(std::uint64_t so_far, bool ended) = nullptr;
};
using TransferHooksScope = ThreadScoped<const TransferHooks>;
bool TransferStopRequested();
void TransferReceived(std::uint32_t bytes);
void TransferProgress(std::uint64_t so_far, bool ended);
// Reads a Content-Range value ("bytes 0-99/1000", "bytes 0-99/*", "bytes */1000") into the
// answer's range fields; an unreadable part stays -1.
void ReadContentRange(const std::string& value, HttpAnswer& answer);

// Real milliseconds for a deadline in program time: PIO_TIME_SCALE shortens it, to no less
// than half a minute, so a loaded machine still has time for a local answer.
std::uint32_t RealDeadlineMs(std::uint32_t program_ms);
// Appends a received piece unless the body would pass `limit` (then false, nothing appended).
// The buffer grows at most to the limit, so an endless answer never holds more memory.
bool AppendWithinLimit(std::string& body, const char* piece, std::size_t n, std::uint64_t limit);

// GET of the whole body into `body`. False on failure, on a body over `max_bytes`, past the
// deadline (program time) or on a stop request, leaving `body` empty; reports the bytes on
// success.
bool HttpGet(const std::string& url, std::string& body, std::uint64_t max_bytes, std::uint32_t deadline_ms);
// GET with one more header line (none when empty); the status, Last-Modified, Content-Range
// and Content-Type are read and the body delivered whatever the status, within the same
// bounds and with the same report (the bytes that crossed the network). `gzip` asks for a
// compressed answer and decodes it; the limit bounds the decoded body. False on a transport
// failure, with `failure` and `reason` saying why and the body empty.
bool HttpGetAnswer(const std::string& url, const std::string& header_line, HttpAnswer& answer, std::uint64_t max_bytes,
                   std::uint32_t deadline_ms, bool gzip = false);
// HEAD: the status and the Content-Length of the answer; redirects are followed and the last
// answer's are given. False on a transport failure, with `failure` and `reason` saying why and
// the status 0.
bool HttpHead(const std::string& url, HttpHeadAnswer& answer, std::uint32_t deadline_ms);

// How the calling thread's last request of the three above ended, for a log line: "HTTP 503"
// (answered), "HTTP 404, no Content-Length" (a size check without one), or the transport's
// words ("connect: Connection refused", WinINet's text of its error code). Empty before the
// thread's first request.
const std::string& LastTransferReason();

}  // namespace platform
}  // namespace pio
