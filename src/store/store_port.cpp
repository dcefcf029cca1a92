#include "store/store_port.h"

#include <atomic>

#include "platform/fs.h"

namespace pio {
namespace {

// Constant-initialised, so a filler that runs during static initialisation finds them ready.
std::atomic<void (*)(const std::string&)> g_log{nullptr};
std::atomic<void (*)()> g_tracked_list_changed{nullptr};
std::atomic<void (*)(const std::string&, const std::string&)> g_failure_reason{nullptr};

}  // namespace

void SetStorePort(const StorePort& port) {
  g_log.store(port.log);
  g_tracked_list_changed.store(port.tracked_list_changed);
  g_failure_reason.store(port.failure_reason);
}

void StoreLog(const std::string& text) {
  if (auto log = g_log.load()) log(text);
}

void StoreTrackedListChanged() {
  if (auto changed = g_tracked_list_changed.load()) changed();
}

void StoreFailureReason(const std::string& what, const std::string& reason) {
  if (auto report = g_failure_reason.load()) report(what, reason);
}

bool FailureStreak::Note(bool ok) {
  if (ok) {
    failing_.store(false);
  } else if (!failing_.exchange(true)) {
    StoreFailureReason(what_, platform::LastFsFailureText());
  }
  return ok;
}

}  // namespace pio
