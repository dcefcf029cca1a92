// The parts of the file-system seam that are the same on every system.
#include "platform/fs.h"

namespace pio::platform {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithIgnoringAsciiCase(const std::string& name, const std::string& suffix) {
  if (name.size() < suffix.size()) return false;
  const std::size_t at = name.size() - suffix.size();
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (AsciiLower(name[at + i]) != AsciiLower(suffix[i])) return false;
  return true;
}

}  // namespace

std::vector<std::string> ListFilesWithSuffix(const std::string& store_dir, const std::string& suffix) {
  std::vector<std::string> out;
  for (DirEntry& e : ListDirectory(store_dir))
    if (!e.is_directory && EndsWithIgnoringAsciiCase(e.name, suffix)) out.push_back(std::move(e.name));
  return out;
}

}  // namespace pio::platform
