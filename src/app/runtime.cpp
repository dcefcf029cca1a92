#include "app/runtime.h"

namespace pio {

std::atomic<std::uint8_t> running_workers{0};
std::atomic<bool> stop_requested{false};
std::atomic<bool> debug_mode{false};

}  // namespace pio
