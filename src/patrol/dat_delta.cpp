/*
 * Computes the bytes that a ranged 206 answer adds to a local dat copy. OverlapStart picks the
 * request's start at the beginning of the copy's last line. DeltaAfterCopy cuts the copy there and
 * hands the tail to DeltaAfterOverlap. That function requires the answer to repeat the tail and
 * any Content-Range to match before it returns the rest of the body.
 */
#include "patrol/dat_delta.h"

namespace pio {

std::size_t OverlapStart(const std::string& copy) {
  if (copy.size() < 2) return 0;
  // The search begins at size-2 so the copy's final line end is skipped: for "a\nb\n" (size 4) it
  // finds the '\n' at 1, so the start is 2.
  const std::size_t lf = copy.rfind('\n', copy.size() - 2);
  return lf == std::string::npos ? 0 : lf + 1;
}

std::optional<std::string> DeltaAfterCopy(const HttpAnswer& answer, const std::string& copy, std::size_t from,
                                          std::int64_t size_check) {
  if (from > copy.size()) return std::nullopt;
  return DeltaAfterOverlap(answer, std::string_view(copy).substr(from), from, size_check);
}

std::optional<std::string> DeltaAfterOverlap(const HttpAnswer& answer, std::string_view copy_part, std::size_t from,
                                             std::int64_t size_check) {
  if (answer.status != 206) return std::nullopt;
  if (answer.content_type.find("multipart/") != std::string::npos) return std::nullopt;
  const std::size_t overlap = copy_part.size();
  if (answer.body.size() < overlap || std::string_view(answer.body).substr(0, overlap) != copy_part)
    return std::nullopt;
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
