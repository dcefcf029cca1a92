/*
 * Command remarks go to standard error by default and are flushed at once; threads with no port
 * share one that shows nothing.
 */
#include "runtime/show_port.h"

#include <cstdio>

namespace pio {

void ShowPort::CommandRemark(const std::string& utf8) {
  std::fputs(utf8.c_str(), stderr);
  std::fflush(stderr);
}

ShowPort& Shown() {
  static ShowPort quiet;
  ShowPort* port = ShowPortScope::Current();
  return port ? *port : quiet;
}

}  // namespace pio
