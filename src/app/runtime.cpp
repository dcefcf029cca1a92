/*
 * Holds the shared worker count and flags, and points the store's log and tracked-list hooks at
 * AppendLog and a TM_URLS_CHANGED post.
 */
#include "app/runtime.h"

#include "app/messages.h"
#include "store/store_port.h"

namespace pio {

std::atomic<std::uint8_t> running_workers{0};
std::atomic<bool> stop_requested{false};
std::atomic<bool> debug_mode{false};

void ConnectStoreToRuntime() {
  StorePort port;
  port.log = [](const std::string& text) { AppendLog(text); };
  port.tracked_list_changed = [] { PostToWorker(Worker::NagatoYuki, TM_URLS_CHANGED); };
  SetStorePort(port);
}

}  // namespace pio
