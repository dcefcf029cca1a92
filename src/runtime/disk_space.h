// Free space on the data volume, as the commander's disk check and the patrol's saving see it.
#pragma once
#include <cstdint>

#include "platform/thread_scope.h"

namespace pio {

// Below this much free space the program stops saving threads (the low-disk state).
constexpr std::uint64_t kLowDiskBytes = 104857600;  // 100 MiB

// Free bytes now: the calling thread's probe, or platform::FreeDiskBytes without one.
std::uint64_t FreeDiskNow();

// A reading of the free space in place of the file system's (a test's disk that fills up),
// installed by the program's wiring for its threads.
using FreeDiskProbe = std::uint64_t (*)();
using FreeDiskProbeScope = platform::ThreadScoped<const FreeDiskProbe>;

}  // namespace pio
