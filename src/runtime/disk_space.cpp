/*
 * Free disk bytes come from the thread's installed probe when it holds a function, or else from
 * the file system.
 */
#include "runtime/disk_space.h"

#include "platform/fs.h"

namespace pio {
std::uint64_t FreeDiskNow() {
  const FreeDiskProbe* probe = FreeDiskProbeScope::Current();
  return probe && *probe ? (*probe)() : platform::FreeDiskBytes();
}

}  // namespace pio
