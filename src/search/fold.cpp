/*
 * Folds UTF-8 text one character at a time so that differently typed text compares equal. DecodeAt
 * reads one code point. FoldAt maps space-like characters to 0, ASCII and full-width capitals to
 * lower-case ASCII, and half-width katakana through the table, merging a following voiced mark
 * through Combine. FoldText drives FoldAt across a string and re-encodes each result with
 * AppendUtf8. Nothing is shared between calls; the caller must feed each result's `next` back as
 * the following `at`.
 */
#include "search/fold.h"

namespace pio::search {
namespace {

// U+FF61..U+FF9F as full-width characters.
constexpr char16_t kHalfWidth[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5,
    0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3,
    0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC,
    0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};

constexpr char32_t kVoiced = 0xFF9E, kSemiVoiced = 0xFF9F;

// The code point at `at` and its length; a broken sequence is U+FFFD of one byte.
char32_t DecodeAt(std::string_view s, std::size_t at, std::size_t& length) {
  // b reads with no bounds check of its own; the size test below keeps each b(i) inside `s`.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
  const unsigned char c = b(0);
  length = 1;
  if (c < 0x80) return c;
  int more = 0;
  char32_t code = 0;
  if ((c & 0xE0) == 0xC0) more = 1, code = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) more = 2, code = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) more = 3, code = c & 0x07;
  else return 0xFFFD;
  // The last byte needed is at at + more: a three-byte lead at 5 in a 7-byte string needs byte 7,
  // so 5 + 2 >= 7 gives U+FFFD.
  if (at + more >= s.size()) return 0xFFFD;
  for (int i = 1; i <= more; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0xFFFD;
    code = (code << 6) | (b(i) & 0x3F);
  }
  // Overlong forms and surrogates would let two spellings of one character differ.
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // kLeast is indexed by the count of continuation bytes: C0 80 decodes to 0, below 0x80, so it is
  // refused.
  if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0xFFFD;
  // Length is set only on success, so a broken sequence advances one byte and the next byte is
  // tried as a fresh lead.
  length = static_cast<std::size_t>(more) + 1;
  return code;
}

// The full-width katakana with the mark, or 0 when the mark does not combine with it.
char32_t Combine(char32_t kana, char32_t mark) {
  if (mark == kVoiced) {
    if (kana == 0x30A6) return 0x30F4;  // ヴ
    if (kana == 0x30EF) return 0x30F7;
    if (kana == 0x30F2) return 0x30FA;
    // In the first range every second code from 0x30AB takes its voiced form at +1 (0x30AD gives
    // 0x30AE); in the third range every third code also has a semi-voiced form at +2.
    if ((kana >= 0x30AB && kana <= 0x30C2 && (kana - 0x30AB) % 2 == 0) ||
        (kana >= 0x30C4 && kana <= 0x30C8 && (kana - 0x30C4) % 2 == 0) ||
        (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0))
      return kana + 1;
  } else if (mark == kSemiVoiced) {
    if (kana >= 0x30CF && kana <= 0x30DB && (kana - 0x30CF) % 3 == 0) return kana + 2;
  }
  return 0;
}

bool IsSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == 0xA0 || c == 0x3000;
}

}  // namespace

Folded FoldAt(std::string_view text, std::size_t at) {
  std::size_t length = 0;
  char32_t c = DecodeAt(text, at, length);
  Folded f{c, at + length};
  if (IsSpace(c)) {
    f.code = 0;
  } else if (c >= 'A' && c <= 'Z') {
    f.code = c - 'A' + 'a';
  } else if (c >= 0xFF01 && c <= 0xFF5E) {
    // Shifts onto ASCII, then lowers capitals: U+FF21 becomes 0x41, then 'a'.
    f.code = c - 0xFF01 + 0x21;
    if (f.code >= 'A' && f.code <= 'Z') f.code = f.code - 'A' + 'a';
  } else if (c >= 0xFF61 && c <= 0xFF9F) {
    f.code = kHalfWidth[c - 0xFF61];
    // A mark never absorbs a following mark, and at the end of the text nothing is looked ahead. A
    // mark that does not combine stays its own character, because `next` is left unchanged.
    if (f.next < text.size() && c != kVoiced && c != kSemiVoiced) {
      std::size_t mark_length = 0;
      const char32_t mark = DecodeAt(text, f.next, mark_length);
      if (const char32_t combined = Combine(f.code, mark)) {
        f.code = combined;
        f.next += mark_length;
      }
    }
  }
  return f;
}

std::string FoldText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const Folded f = FoldAt(text, at);
    AppendUtf8(out, f.code == 0 ? U' ' : f.code);
    at = f.next;
  }
  return out;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace pio::search
