// What each HTTP adapter (libcurl, WinINet) provides to the shared part of the seam, which
// keeps the thread's last reason around them.
#pragma once
#include <cstdint>
#include <string>

#include "platform/http.h"

namespace pio::platform {

// HttpGetAnswer's transfer; `answer.reason` says how it ended.
bool TransferAnswer(const std::string& url, const std::string& header_line, HttpAnswer& answer, std::uint64_t max_bytes,
                    std::uint32_t deadline_ms, bool gzip);
// HttpHead's request, made when no stop is requested: false on a transport failure,
// `answer.reason` saying how it ended.
bool TransferHead(const std::string& url, std::uint32_t deadline_ms, HttpHeadAnswer& answer);
// A HEAD that failed: the failure and its words in `answer`; false.
bool FailedHead(HttpHeadAnswer& answer, HttpFailure failure, std::string reason);
// The reason of a size check that was answered: "HTTP 200", with ", no Content-Length" (length
// negative) or ", Content-Length 0".
std::string HeadReason(int status, std::int64_t length);

}  // namespace pio::platform
