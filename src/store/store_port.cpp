/*
 * Forwards store events to the port installed for the calling thread, and does nothing when no
 * port is installed or a hook is null.
 */
#include "store/store_port.h"

#include "platform/fs.h"

namespace pio {

void StoreLog(const std::string& text) {
  const StorePort* port = StorePortScope::Current();
  if (port && port->log) port->log(text);
}

void StoreTrackedListChanged() {
  const StorePort* port = StorePortScope::Current();
  if (port && port->tracked_list_changed) port->tracked_list_changed();
}

void StoreFailureReason(const std::string& what, const std::string& reason) {
  const StorePort* port = StorePortScope::Current();
  if (port && port->failure_reason) port->failure_reason(what, reason);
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
