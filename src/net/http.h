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
