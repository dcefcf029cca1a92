#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs.h"

namespace pio::platform {

bool RemoveEmptyDirectory(const std::string& store_path) {
  const std::string path = NativePathText(store_path);
  struct stat st {};
  // A link is not a folder of ours: rmdir refuses it, and nothing is taken from behind it.
  if (::lstat(path.c_str(), &st) != 0) {
    NoteFsFailure("rmdir", store_path, errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    NoteFsFailure("rmdir", store_path, ENOTDIR);
    return false;
  }
  // Hidden leftovers of killed writes would keep the folder for ever.
  RemoveLeftoverTemps(store_path);
  // rmdir refuses a folder that holds anything.
  if (::rmdir(path.c_str()) == 0) return true;
  NoteFsFailure("rmdir", store_path, errno);
  return false;
}

}  // namespace pio::platform
