/*
 * Gives each record name its own process-wide mutex, created at first use and never removed.
 */
#include "store/record_lock.h"

#include <map>
#include <memory>

namespace pio {

std::unique_lock<std::mutex> LockRecord(const std::string& name) {
  static std::mutex registry_mutex;
  static std::map<std::string, std::unique_ptr<std::mutex>> registry;
  std::mutex* m;
  {
    std::lock_guard<std::mutex> g(registry_mutex);
    auto& slot = registry[name];
    if (!slot) slot = std::make_unique<std::mutex>();
    m = slot.get();
  }
  // Locked after the registry is released, so waiting on one record never blocks lookups of other
  // names.
  return std::unique_lock<std::mutex>(*m);
}

}  // namespace pio
