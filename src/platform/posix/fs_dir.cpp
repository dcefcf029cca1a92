#include <unistd.h>

#include "platform/fs.h"

namespace pio::platform {

bool RemoveEmptyDirectory(const std::string& store_path) {
  // rmdir refuses a folder that holds anything, and a link that is not a folder.
  return ::rmdir(NativePathText(store_path).c_str()) == 0;
}

}  // namespace pio::platform
