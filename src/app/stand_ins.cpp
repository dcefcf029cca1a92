// Stand-ins until the registration and NG subcommands land; replaced by the real files.
#include <cstdio>

#include "app/console_commands.h"

namespace pio {
int ConsoleUpdateNg() {
  std::fputs("pio update-ng: not available yet\n", stderr);
  return 1;
}
}  // namespace pio
