// The misbehaving-answer and size-check tables against the WinINet adapter: run under Wine
// against the Wine suite's fake BBS, which serves the tables. Usage: http_answers BASE_URL.
// Prints one line per case and exits 1 when any case's result differs from its table's.
#include <cstdio>
#include <string>

#include "net/answer_outcome.h"
#include "net/head_answers.h"
#include "net/misbehaving_answers.h"
#include "platform/http.h"

namespace {

// One line for a case; true when it went as its table says.
bool Report(const char* name, const std::string& wrong) {
  std::printf("%s %s%s\n", wrong.empty() ? "ok  " : "FAIL", name, wrong.c_str());
  return wrong.empty();
}

int CheckFetches(const std::string& base) {
  int failed = 0;
  for (const pio::test::MisbehavingAnswer& c : pio::test::kMisbehavingAnswers) {
    pio::HttpAnswer a;
    const bool ok = pio::platform::HttpGetAnswer(base + c.path, std::string(), a, 1 << 20, 30000);
    std::string wrong;
    if (ok != c.ok) wrong += ok ? " succeeded;" : " failed;";
    if (a.failure != c.failure) wrong += " failure " + std::to_string(static_cast<int>(a.failure)) + ";";
    if (c.ok && a.status != c.status) wrong += " status " + std::to_string(a.status) + ";";
    if (c.ok && a.body != pio::test::MisbehavingBody(c))
      wrong += " body of " + std::to_string(a.body.size()) + " bytes;";
    if (!c.ok && !a.body.empty()) wrong += " a body;";
    if (!wrong.empty() && c.wine_gap) {
      std::printf("GAP  %s%s (known under Wine)\n", c.name, wrong.c_str());
      continue;
    }
    failed += !Report(c.name, wrong);
  }
  return failed;
}

int CheckSizeChecks(const std::string& base) {
  int failed = 0;
  for (const pio::test::HeadAnswer& c : pio::test::kHeadAnswers) {
    pio::HttpHeadAnswer a;
    std::string wrong;
    if (!pio::platform::HttpHead(base + c.path, a, 30000)) wrong += " failed: " + a.reason + ";";
    if (a.status != c.answered_status) wrong += " status " + std::to_string(a.status) + ";";
    if (a.length != c.length) wrong += " length " + std::to_string(a.length) + ";";
    const pio::AnswerOutcome outcome = pio::OutcomeOf(pio::RequestKind::SizeCheck, a.status);
    if (outcome != c.outcome) wrong += std::string(" ") + pio::OutcomeName(outcome) + ";";
    failed += !Report((std::string("size check, ") + c.name).c_str(), wrong);
  }
  return failed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: http_answers BASE_URL\n");
    return 2;
  }
  const std::string base = argv[1];
  const int failed = CheckFetches(base) + CheckSizeChecks(base);
  return failed == 0 ? 0 : 1;
}
