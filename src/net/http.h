// HTTP transfers with the program's user agent. No extra headers; status codes are never
// examined: an error page is delivered as a successful body.
#pragma once
#include <cstdint>
#include <string>

namespace pio {

constexpr const char* kUserAgent = "Monazilla(MOSSKAPER_Pio/16)";

// Whole body into `body` (which may hold NUL bytes; use body.size()). Returns false on
// failure or when stop_requested ends the transfer, leaving `body` empty. On success posts
// TM_ADD_DOWNLOADED with the byte count to the commander.
bool HttpFetch(const std::string& url, std::string& body);
// As HttpFetch, but a body larger than `max_bytes` fails (untrusted linked files).
bool HttpFetchLimited(const std::string& url, std::string& body, std::uint64_t max_bytes);
// The Content-Length header as a number; 0 when missing or when the request fails.
std::int64_t HttpContentLength(const std::string& url);

}  // namespace pio

namespace pio {

// What a ranged or conditional fetch received: the status line's code, the body as sent
// (an error page included) and the Last-Modified header as seconds since 1970 (UTC), -1
// when the server sent none or one that could not be read.
struct HttpAnswer {
  int status = 0;
  std::string body;
  std::int64_t last_modified = -1;
};

// GET with "Range: bytes=<from>-". A 206 carries the bytes from `from` on; a server that
// ignores the header answers 200 with the whole file; 416 when `from` is past the end. False
// on failure or a stop request, with `answer` empty. Posts TM_ADD_DOWNLOADED with the body
// bytes received, as HttpFetch does.
bool HttpFetchRange(const std::string& url, std::uint64_t from, HttpAnswer& answer);
// GET with "If-Modified-Since" built from `since` (seconds since 1970, UTC; none when
// negative). 304 means the resource did not change since then and carries no body.
bool HttpFetchIfModified(const std::string& url, std::int64_t since, HttpAnswer& answer);

// "Sun, 06 Nov 1994 08:49:37 GMT" for seconds since 1970 (UTC).
std::string HttpDate(std::int64_t seconds);

}  // namespace pio
