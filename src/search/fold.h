// The folding that makes a search find text however it was typed: full-width ASCII and ASCII
// capitals, half-width katakana (with their voiced marks) as full-width katakana. The index and
// the queries both go through it, one character at a time, so a match is always "the same
// characters after folding". Text here is UTF-8 (the index holds characters Shift_JIS cannot).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace pio::search {

// One folded character of `text` from byte `at` on: its code point (0 for a space-like
// character, which is no character of any word) and where the next one starts. A half-width
// katakana followed by a voiced or semi-voiced mark that combines with it is one character.
// Bytes that are no UTF-8 sequence count as U+FFFD, one byte each.
struct Folded {
  char32_t code = 0;
  std::size_t next = 0;
};
Folded FoldAt(std::string_view text, std::size_t at);

// The folded text: every character folded, space-like characters as one ASCII space.
std::string FoldText(std::string_view text);

// Appends the UTF-8 bytes of a code point.
void AppendUtf8(std::string& out, char32_t code);

}  // namespace pio::search
