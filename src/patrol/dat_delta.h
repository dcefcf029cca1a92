// The part of a dat after the local copy: where a ranged request starts, and whether its
// answer provably continues the copy.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http.h"

namespace pio {

// Where a ranged request starts: the beginning of the copy's last line (0 for a copy of one
// line), so that the answer must repeat that whole line before anything new. Dat lines end
// in the same few bytes, so fewer would prove nothing.
std::size_t OverlapStart(const std::string& copy);

// The bytes a 206 answer adds to the copy, asked from `from`: present only when the answer is
// a single range (no multi-part answer) whose bytes begin with the copy's bytes from `from`
// on, and, when it carries a Content-Range, one that starts at `from`, covers exactly the
// body and ends at the end of a file of `size_check` bytes.
std::optional<std::string> DeltaAfterCopy(const HttpAnswer& answer, const std::string& copy, std::size_t from,
                                          std::int64_t size_check);
// The same for a copy of which only the bytes from `from` to its end are at hand (`overlap`).
std::optional<std::string> DeltaAfterOverlap(const HttpAnswer& answer, std::string_view overlap, std::size_t from,
                                             std::int64_t size_check);

}  // namespace pio
