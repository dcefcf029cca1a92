#include "runtime/runtime.h"

#include "platform/http.h"
#include "runtime/messages.h"
#include "runtime/show_port.h"
#include "store/store_port.h"

namespace pio {

std::atomic<std::uint8_t> running_workers{0};
std::atomic<bool> stop_requested{false};
std::atomic<bool> debug_mode{false};

void ConnectPortsToRuntime() {
  StorePort port;
  port.log = [](const std::string& text) { AppendLog(text); };
  port.tracked_list_changed = [] { PostToWorker(Worker::NagatoYuki, TM_URLS_CHANGED); };
  port.failure_reason = [](const std::string& what, const std::string& reason) { LogFailureReason(what, reason); };
  SetStorePort(port);

  platform::TransferHooks hooks;
  hooks.stop_requested = [] { return stop_requested.load(); };
  hooks.received = [](std::uint32_t bytes) { PostToWorker(Worker::NagatoYuki, TM_ADD_DOWNLOADED, bytes, 0); };
  hooks.progress = [](std::uint64_t so_far, bool ended) { Shown().Downloading(so_far, ended); };
  platform::SetTransferHooks(hooks);
}

}  // namespace pio
