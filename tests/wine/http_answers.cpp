// The misbehaving-answer table against the WinINet adapter: run under Wine against the Wine
// suite's fake BBS, which serves the table. Usage: http_answers BASE_URL. Prints one line per
// case and exits 1 when any case's result differs from the table's.
#include <cstdio>
#include <string>

#include "net/misbehaving_answers.h"
#include "platform/http.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: http_answers BASE_URL\n");
    return 2;
  }
  const std::string base = argv[1];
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
    std::printf("%s %s%s\n", wrong.empty() ? "ok  " : "FAIL", c.name, wrong.c_str());
    failed += !wrong.empty();
  }
  return failed == 0 ? 0 : 1;
}
