// Answers that break HTTP's rules, and what every HTTP adapter must make of them: the same
// result for the same answer. The native suite serves them from the fake BBS to libcurl; the
// Wine suite serves them from its fake BBS to WinINet (tests/wine/http_answers.cpp).
#pragma once
#include <cstddef>
#include <string>

#include "platform/http.h"

namespace pio::test {

struct MisbehavingAnswer {
  const char* name;
  const char* path;    // served at this path
  std::size_t size;    // body of this many bytes (a pattern with NUL bytes, as a picture has)
  int status;          // status served
  bool chunked;        // no Content-Length: chunked transfer encoding
  std::size_t cut_at;  // the connection is cut after this many body bytes; size = not cut
  // What the fetch gives: success and the status, or the failure.
  bool ok;
  HttpFailure failure;
  // Wine's WinINet ends a chunked answer cut at a chunk boundary as if it were complete, and
  // its API shows nothing of it; the Wine run reports such a case as a known gap instead of
  // failing (libcurl must still meet it).
  bool wine_gap = false;
};

inline constexpr MisbehavingAnswer kMisbehavingAnswers[] = {
    {"whole body", "/answers/whole", 1000, 200, false, 1000, true, HttpFailure::None},
    {"whole chunked body", "/answers/chunked", 1000, 200, true, 1000, true, HttpFailure::None},
    {"error page with NUL bytes", "/answers/error", 300, 404, false, 300, true, HttpFailure::None},
    {"half of Content-Length, then closed", "/answers/short", 1000, 200, false, 500, false, HttpFailure::Truncated},
    {"nothing of Content-Length, then closed", "/answers/empty", 1000, 200, false, 0, false, HttpFailure::Truncated},
    {"chunked, cut before the last chunk", "/answers/cut-chunked", 1000, 200, true, 500, false, HttpFailure::Truncated,
     true},
    {"error page cut short", "/answers/cut-error", 1000, 503, false, 10, false, HttpFailure::Truncated},
};

// The body a case serves (before any cut).
inline std::string MisbehavingBody(const MisbehavingAnswer& c) {
  std::string body(c.size, '\0');
  for (std::size_t i = 0; i < c.size; ++i) body[i] = static_cast<char>(i % 7 == 0 ? 0 : 'a' + i % 26);
  return body;
}

}  // namespace pio::test
