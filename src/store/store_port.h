// How the store reaches the running program without depending on it: a line for the main
// log, the reason a save failed (for the operator, not the main log) and the news that the
// tracked list changed. The program's wiring installs the runtime's port for each of its
// threads; on a thread without one (or in a program without the runtime) the calls do nothing.
#pragma once
#include <atomic>
#include <string>

#include "platform/thread_scope.h"

namespace pio {

struct StorePort {
  void (*log)(const std::string& text) = nullptr;
  void (*tracked_list_changed)() = nullptr;
  void (*failure_reason)(const std::string& what, const std::string& reason) = nullptr;
};

using StorePortScope = platform::ThreadScoped<const StorePort>;

void StoreLog(const std::string& text);
void StoreTrackedListChanged();
void StoreFailureReason(const std::string& what, const std::string& reason);

// Tells a save's failure once per run of failures: the first after a success (or the start),
// with the file system's reason; the saves that fail after it say nothing until one succeeds.
class FailureStreak {
 public:
  explicit FailureStreak(const char* what) : what_(what) {}
  // Returns `ok`.
  bool Note(bool ok);

 private:
  const char* what_;
  std::atomic<bool> failing_{false};
};

}  // namespace pio
