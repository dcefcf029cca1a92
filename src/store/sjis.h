// Byte-level Shift_JIS helpers used by every fixed-field writer.
#pragma once
#include <cstddef>
#include <string>

namespace pio {

inline bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Longest prefix of `text` of at most `max_bytes` bytes that does not end inside a
// double-byte character.
std::string CutAtCharBoundary(const std::string& text, std::size_t max_bytes);

}  // namespace pio
