#include "archive/archive_paths.h"

#include <cstddef>
#include <vector>

#include "store/sjis.h"

namespace pio {
namespace {

// The upper-case form of a double-byte letter, as the file system's name match folds it:
// full-width Latin, Greek, Cyrillic and the small Roman numerals; anything else as it is.
unsigned FoldDoubleByte(unsigned code) {
  if (code >= 0x8281 && code <= 0x829A) return code - 0x21;  // ａ-ｚ -> Ａ-Ｚ
  if (code >= 0x83BF && code <= 0x83D6) return code - 0x20;  // α-ω -> Α-Ω
  // а-н and о-я sit either side of the trail byte 0x7F, which Shift_JIS never uses.
  if (code >= 0x8470 && code <= 0x847E) return code - 0x30;             // а-н -> А-Н
  if (code >= 0x8480 && code <= 0x8491) return code - 0x31;             // о-я -> О-Я
  if (code >= 0xFA40 && code <= 0xFA49) return code - 0xFA40 + 0x8754;  // ⅰ-ⅹ -> Ⅰ-Ⅹ
  if (code >= 0xEEEF && code <= 0xEEF8) return code - 0xEEEF + 0x8754;  // the same, NEC-selected codes
  return code;
}

// The text cut into characters (one or two bytes each), letters folded to upper case.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = (IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    std::string c = text.substr(i, n);
    if (n == 1 && c[0] >= 'a' && c[0] <= 'z') c[0] = static_cast<char>(c[0] - 'a' + 'A');
    if (n == 2) {
      unsigned folded = FoldDoubleByte(static_cast<unsigned char>(c[0]) << 8 | static_cast<unsigned char>(c[1]));
      c[0] = static_cast<char>(folded >> 8);
      c[1] = static_cast<char>(folded & 0xFF);
    }
    out.push_back(std::move(c));
    i += n;
  }
  return out;
}

}  // namespace

bool EndsWithSeparator(const std::string& path) {
  std::vector<std::string> chars = Characters(path);
  return !chars.empty() && (chars.back() == "\\" || chars.back() == "/");
}

std::string WithTrailingSeparator(const std::string& path) { return EndsWithSeparator(path) ? path : path + "\\"; }

bool NameMatchesWord(const std::string& name, const std::string& word) {
  std::vector<std::string> pattern = Characters("*" + word + "*");
  std::vector<std::string> text = Characters(name);
  // Greedy match with one backtrack point: the last "*" seen.
  std::size_t p = 0, t = 0, star = std::string::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == "*") {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == "?" || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == "*") ++p;
  return p == pattern.size();
}

}  // namespace pio
