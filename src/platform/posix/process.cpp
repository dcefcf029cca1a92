#include "platform/process.h"

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/fs.h"

extern char** environ;

namespace pio::platform {

bool StartProgram(const std::string& path) {
  std::string native = NativePathText(path);
  if (native.empty()) return false;
  // A bare name would be looked up on PATH; the program means the file beside it.
  if (native.find('/') == std::string::npos) native = "./" + native;
  if (::access(native.c_str(), X_OK) != 0) return false;
  char* argv[] = {native.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, native.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  // Not waited for: the child outlives this process in the normal case. A SIGCHLD left
  // at its default keeps a zombie only until this process ends.
  return true;
}

}  // namespace pio::platform
