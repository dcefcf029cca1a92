#include "runtime/show_port.h"

#include <atomic>

namespace pio {
namespace {
std::atomic<ShowPort*> g_port{nullptr};
}  // namespace

ShowPort& Shown() {
  static ShowPort quiet;
  ShowPort* port = g_port.load();
  return port ? *port : quiet;
}

ShowPort* SetShowPort(ShowPort* port) { return g_port.exchange(port); }

}  // namespace pio
