// Every test program connects the store to the runtime as the front ends do at start, so
// what the store logs or announces reaches the main log and the commander's queue.
#include "app/runtime.h"

namespace {
[[maybe_unused]] const bool g_connected = [] {
  pio::ConnectStoreToRuntime();
  return true;
}();
}  // namespace
