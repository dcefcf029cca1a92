// What each OS adapter supplies to the shared clock (clock_common.cpp): the system's own
// program-time reading, before any test clock source is consulted.
#pragma once
#include <cstdint>

#include "platform/clock.h"

namespace pio::platform::detail {

std::uint32_t SystemTickCount();
LocalTime SystemNow();
std::int64_t SystemUnixTime();

}  // namespace pio::platform::detail
