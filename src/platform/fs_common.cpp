// The parts of the file-system seam that are the same on every system.
#include "platform/fs.h"

namespace pio::platform {
namespace {

// Keeps each thread's last file-system failure in a thread-local record. The adapters fill it
// through NoteFsFailure, and callers read it, clear it or turn it into text. Also filters a
// folder's listing by a suffix compared without regard to ASCII case.
thread_local FsFailure t_last_failure;

// Only A-Z is folded, so the bytes of double-byte Shift_JIS characters pass through unchanged.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EndsWithIgnoringAsciiCase(const std::string& name, const std::string& suffix) {
  if (name.size() < suffix.size()) return false;
  const std::size_t at = name.size() - suffix.size();
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (AsciiLower(name[at + i]) != AsciiLower(suffix[i])) return false;
  return true;
}

}  // namespace

const FsFailure& LastFsFailure() { return t_last_failure; }

void ClearFsFailure() { t_last_failure = FsFailure(); }

void NoteFsFailure(const char* operation, const std::string& store_path, long code) {
  t_last_failure.kind = KindOfOsError(code);
  t_last_failure.code = code;
  t_last_failure.operation = operation;
  t_last_failure.path = store_path;
}

std::string LastFsFailureText() {
  const FsFailure& f = t_last_failure;
  if (f.kind == FsError::None) return std::string();
  return f.operation + " " + f.path + ": " + OsErrorText(f.code);
}

std::vector<std::string> ListFilesWithSuffix(const std::string& store_dir, const std::string& suffix) {
  std::vector<std::string> out;
  // Folders are skipped even when their names match, and matching names are moved out of the
  // temporary listing.
  for (DirEntry& e : ListDirectory(store_dir))
    if (!e.is_directory && EndsWithIgnoringAsciiCase(e.name, suffix)) out.push_back(std::move(e.name));
  return out;
}

}  // namespace pio::platform
