#include "maint/version_up_dialog.h"

#include <atomic>

#include "store/upgrade.h"

namespace pio {
namespace {

// The conversion runs at most once per process: the dialog opens only at start.
std::atomic<bool> g_converted{false};

}  // namespace

void RunVersionUp() {
  if (!g_converted.exchange(true)) UpgradeStore();
}

}  // namespace pio
