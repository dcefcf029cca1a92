#include "runtime/disk_space.h"

#include <atomic>

#include "platform/fs.h"

namespace pio {
namespace {

std::atomic<FreeDiskProbe> g_probe{nullptr};

}  // namespace

std::uint64_t FreeDiskNow() {
  FreeDiskProbe probe = g_probe.load();
  return probe ? probe() : platform::FreeDiskBytes();
}

void SetFreeDiskProbe(FreeDiskProbe probe) { g_probe.store(probe); }

}  // namespace pio
