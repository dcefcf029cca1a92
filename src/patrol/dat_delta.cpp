#include "patrol/dat_delta.h"

namespace pio {

std::size_t OverlapStart(const std::string& copy) {
  if (copy.size() < 2) return 0;
  const std::size_t lf = copy.rfind('\n', copy.size() - 2);
  return lf == std::string::npos ? 0 : lf + 1;
}

std::optional<std::string> DeltaAfterCopy(const HttpAnswer& answer, const std::string& copy, std::size_t from,
                                          std::int64_t size_check) {
  if (answer.status != 206 || from > copy.size()) return std::nullopt;
  if (answer.content_type.find("multipart/") != std::string::npos) return std::nullopt;
  const std::size_t overlap = copy.size() - from;
  if (answer.body.size() < overlap || answer.body.compare(0, overlap, copy, from, overlap) != 0) return std::nullopt;
  if (answer.range_first >= 0) {
    if (answer.range_first != static_cast<std::int64_t>(from)) return std::nullopt;
    if (answer.range_last - answer.range_first + 1 != static_cast<std::int64_t>(answer.body.size()))
      return std::nullopt;
    // Asked to the end of the file: the range ends where the file does.
    if (answer.range_total >= 0 && (answer.range_total != size_check || answer.range_last + 1 != answer.range_total))
      return std::nullopt;
  }
  return answer.body.substr(overlap);
}

}  // namespace pio
