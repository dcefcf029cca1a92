#include "archive/archive_paths.h"

#include <cstddef>
#include <vector>

#include "store/sjis.h"

namespace pio {
namespace {

// The text cut into characters (one or two bytes each).
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = (IsSjisLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) ? 2 : 1;
    std::string c = text.substr(i, n);
    if (n == 1 && c[0] >= 'a' && c[0] <= 'z') c[0] = static_cast<char>(c[0] - 'a' + 'A');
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

std::string WithTrailingSeparator(const std::string& path) {
  return EndsWithSeparator(path) ? path : path + "\\";
}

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
