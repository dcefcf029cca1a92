#include <windows.h>

#include "platform/encoding.h"
#include "platform/fs.h"

namespace pio::platform {

bool RemoveEmptyDirectory(const std::string& store_path) {
  std::wstring w = WideFromSjis(store_path);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  DWORD attr = ::GetFileAttributesW(w.c_str());
  // A junction is a link, not a folder of ours: leave it.
  if (attr == INVALID_FILE_ATTRIBUTES) {
    NoteFsFailure("rmdir", store_path, static_cast<long>(::GetLastError()));
    return false;
  }
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY) || (attr & FILE_ATTRIBUTE_REPARSE_POINT)) {
    NoteFsFailure("rmdir", store_path, ERROR_DIRECTORY);
    return false;
  }
  // Hidden leftovers of killed writes would keep the folder for ever.
  RemoveLeftoverTemps(store_path);
  if (::RemoveDirectoryW(w.c_str())) return true;  // refuses a folder that holds anything
  NoteFsFailure("rmdir", store_path, static_cast<long>(::GetLastError()));
  return false;
}

}  // namespace pio::platform
