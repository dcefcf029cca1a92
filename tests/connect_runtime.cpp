// Every test program connects the lower layers to the runtime as the front ends do at start,
// so what the store logs or announces reaches the main log and the commander's queue, and a
// stop request or a download's size reaches the transfers and the commander; what the helpers
// show goes to the windows of the UI in use.
#include "app/ui_show.h"
#include "runtime/runtime.h"

namespace {
[[maybe_unused]] const bool g_connected = [] {
  pio::ConnectPortsToRuntime();
  pio::ShowOnWindows();
  return true;
}();
}  // namespace
