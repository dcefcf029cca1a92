// How the store reaches the running program without depending on it: a line for the main
// log and the news that the tracked list changed. The runtime fills the port when it is
// linked in; until then (or in a program without the runtime) both calls do nothing.
#pragma once
#include <string>

namespace pio {

struct StorePort {
  void (*log)(const std::string& text) = nullptr;
  void (*tracked_list_changed)() = nullptr;
};

void SetStorePort(const StorePort& port);

void StoreLog(const std::string& text);
void StoreTrackedListChanged();

}  // namespace pio
