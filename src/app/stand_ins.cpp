// Stand-ins until the registration and NG subcommands land; replaced by the real files.
#include <cstdio>

#include "app/console_commands.h"

namespace pio {
int ConsoleAddBoard(const std::vector<std::string>&) {
  std::fputs("pio add-board: not available yet\n", stderr);
  return 1;
}
int ConsoleAddThread(const std::vector<std::string>&) {
  std::fputs("pio add-thread: not available yet\n", stderr);
  return 1;
}
int ConsoleUpdateNg() {
  std::fputs("pio update-ng: not available yet\n", stderr);
  return 1;
}
}  // namespace pio
