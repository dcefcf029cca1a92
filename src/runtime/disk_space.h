// Free space on the data volume, as the commander's disk check and the patrol's saving see it.
#pragma once
#include <cstdint>

namespace pio {

// Below this much free space the program stops saving threads (the low-disk state).
constexpr std::uint64_t kLowDiskBytes = 104857600;  // 100 MiB

// Free bytes now: platform::FreeDiskBytes, or the test's probe.
std::uint64_t FreeDiskNow();

// Tests replace the free-space reading (nullptr restores platform::FreeDiskBytes).
using FreeDiskProbe = std::uint64_t (*)();
void SetFreeDiskProbe(FreeDiskProbe probe);

}  // namespace pio
