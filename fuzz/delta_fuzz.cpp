// A ranged answer spliced onto a local dat copy: whatever the answer holds (its bytes, its
// Content-Range, its type), a splice that is taken must leave the copy as the beginning of the
// result, and the result must be exactly what the answer says the server's file is.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "patrol/dat_delta.h"

namespace {
// A number taken from the first bytes of a part, small enough to land near the copy's sizes.
std::int64_t Number(const std::string& text, std::int64_t modulo) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < text.size() && i < 8; ++i) v = v * 256 + static_cast<unsigned char>(text[i]);
  return modulo > 0 ? static_cast<std::int64_t>(v % static_cast<std::uint64_t>(modulo)) - 1 : -1;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // copy, answer body, then numbers for the Content-Range, the size check and the type.
  const std::vector<std::string> parts = pio::fuzz::Parts(data, size, 6);
  const std::string& copy = parts[0];
  pio::HttpAnswer answer;
  answer.status = 206;
  answer.body = parts[1];
  const std::int64_t span = static_cast<std::int64_t>(copy.size() + answer.body.size()) + 2;
  answer.range_first = Number(parts[2], span);
  // The last byte as the body says, or one off either way.
  answer.range_last = answer.range_first < 0 ? -1
                                             : answer.range_first + static_cast<std::int64_t>(answer.body.size()) - 1 +
                                                   Number(parts[3], 3);
  answer.range_total = Number(parts[4], span + 1);
  if (!parts[5].empty() && parts[5][0] == 'm') answer.content_type = "multipart/byteranges; boundary=x";
  const std::int64_t size_check = answer.range_total >= 0 ? answer.range_total : span;

  const std::size_t from = pio::OverlapStart(copy);
  if (from > copy.size()) std::abort();
  if (from > 0 && copy[from - 1] != '\n') std::abort();
  std::optional<std::string> added = pio::DeltaAfterCopy(answer, copy, from, size_check);
  if (!added) return 0;
  // The answer repeated the copy from `from` and added what follows it.
  const std::string result = copy + *added;
  if (result.compare(from, std::string::npos, answer.body) != 0) std::abort();
  if (answer.content_type.find("multipart/") != std::string::npos) std::abort();
  if (answer.range_first >= 0) {
    if (answer.range_first != static_cast<std::int64_t>(from)) std::abort();
    if (answer.range_total >= 0 && static_cast<std::int64_t>(result.size()) != answer.range_total) std::abort();
  }
  return 0;
}
