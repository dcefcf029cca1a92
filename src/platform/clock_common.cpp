// The portable half of the clock: the time scale, the test clock source and timer periods.
// The OS adapters (posix/clock.cpp, win32/clock.cpp) keep only their system calls.
#include <atomic>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/clock_system.h"

namespace pio::platform {
namespace {

std::atomic<ClockSource*> g_source{nullptr};

double ReadScale() {
  const char* v = std::getenv("PIO_TIME_SCALE");
  if (!v || !*v) return 1.0;
  double s = std::strtod(v, nullptr);
  return s >= 1.0 ? s : 1.0;
}

}  // namespace

double TimeScale() {
  static const double scale = ReadScale();
  return scale;
}

std::uint32_t TickCount() {
  if (ClockSource* s = g_source.load()) return s->Tick();
  return detail::SystemTickCount();
}

LocalTime Now() {
  if (ClockSource* s = g_source.load()) return s->Local();
  return detail::SystemNow();
}

std::uint32_t ScaledPeriod(std::uint32_t program_ms) {
  double real = program_ms / TimeScale();
  return real < 1.0 ? 1u : static_cast<std::uint32_t>(real);
}

void SetClockSource(ClockSource* source) { g_source.store(source); }

}  // namespace pio::platform
