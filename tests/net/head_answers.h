// Size checks (HEAD) answered with each status that matters, and what every HTTP adapter must
// report of them: the status and the Content-Length as answered, and so the same outcome in the
// answer table. The native suite serves them from the fake BBS to libcurl; the Wine suite
// serves them from its fake BBS to WinINet (tests/wine/http_answers.cpp).
#pragma once
#include <cstddef>
#include <cstdint>

#include "net/answer_outcome.h"

namespace pio::test {

struct HeadAnswer {
  const char* name;
  const char* path;         // served at this path
  int status;               // status served
  std::size_t size;         // body of this many bytes behind the answer (its Content-Length)
  bool chunked;             // no Content-Length: chunked transfer encoding
  const char* redirect_to;  // a 302 to this path (status and size are then the target's)
  // What the size check gives.
  int answered_status;
  std::int64_t length;  // -1: none
  AnswerOutcome outcome;
};

inline constexpr HeadAnswer kHeadAnswers[] = {
    {"200 with a length", "/heads/sized.dat", 200, 1234, false, nullptr, 200, 1234, AnswerOutcome::Content},
    {"200 with length 0", "/heads/empty.dat", 200, 0, false, nullptr, 200, 0, AnswerOutcome::Content},
    {"200 without a length", "/heads/chunked.dat", 200, 1234, true, nullptr, 200, -1, AnswerOutcome::Content},
    {"404 page as long as a saved dat", "/heads/gone.dat", 404, 341, false, nullptr, 404, 341, AnswerOutcome::Gone},
    {"410", "/heads/removed.dat", 410, 120, false, nullptr, 410, 120, AnswerOutcome::Gone},
    {"503", "/heads/busy.dat", 503, 341, false, nullptr, 503, 341, AnswerOutcome::Failed},
    {"403", "/heads/forbidden.dat", 403, 200, false, nullptr, 403, 200, AnswerOutcome::Failed},
    {"302 to a dat", "/heads/moved.dat", 302, 0, false, "/heads/sized.dat", 200, 1234, AnswerOutcome::Content},
    {"302 to a 404", "/heads/moved-gone.dat", 302, 0, false, "/heads/gone.dat", 404, 341, AnswerOutcome::Gone},
};

}  // namespace pio::test
