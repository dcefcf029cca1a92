#include "store/store_port.h"

#include <atomic>

namespace pio {
namespace {

// Constant-initialised, so a filler that runs during static initialisation finds them ready.
std::atomic<void (*)(const std::string&)> g_log{nullptr};
std::atomic<void (*)()> g_tracked_list_changed{nullptr};

}  // namespace

void SetStorePort(const StorePort& port) {
  g_log.store(port.log);
  g_tracked_list_changed.store(port.tracked_list_changed);
}

void StoreLog(const std::string& text) {
  if (auto log = g_log.load()) log(text);
}

void StoreTrackedListChanged() {
  if (auto changed = g_tracked_list_changed.load()) changed();
}

}  // namespace pio
