// Owners of a file descriptor and of an open folder listing.
#pragma once
#include <dirent.h>
#include <unistd.h>

#include <memory>

#include "platform/unique_resource.h"

namespace pio::platform {

struct FdTraits {
  using Value = int;
  static int Empty() noexcept { return -1; }
  static bool IsOpen(int fd) noexcept { return fd >= 0; }
  static bool Close(int fd) noexcept { return ::close(fd) == 0; }
};
using UniqueFd = UniqueResource<FdTraits>;

struct DirCloser {
  void operator()(DIR* d) const noexcept { ::closedir(d); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

}  // namespace pio::platform
