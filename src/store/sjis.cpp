/*
 * Cuts Shift_JIS text to a byte limit without splitting a two-byte character.
 */
#include "store/sjis.h"

namespace pio {

std::string CutAtCharBoundary(const std::string& text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t i = 0;
  while (i < max_bytes) {
    std::size_t width = IsSjisLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    // Example: with limit 3 and a lead byte at index 2, the cut stops at 2.
    if (i + width > max_bytes) break;
    i += width;
  }
  return text.substr(0, i);
}

}  // namespace pio
