// How the store reaches the running program without depending on it: a line for the main
// log, the reason a save failed (for the operator, not the main log) and the news that the
// tracked list changed. The runtime fills the port when it is
// linked in; until then (or in a program without the runtime) both calls do nothing.
#pragma once
#include <atomic>
#include <string>

namespace pio {

struct StorePort {
  void (*log)(const std::string& text) = nullptr;
  void (*tracked_list_changed)() = nullptr;
  void (*failure_reason)(const std::string& what, const std::string& reason) = nullptr;
};

void SetStorePort(const StorePort& port);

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
