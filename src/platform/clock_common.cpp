// The portable half of the clock: the time scale, a thread's other clock and timer periods.
// The OS adapters (posix/clock.cpp, win32/clock.cpp) keep only their system calls.
#include <cstdlib>

#include "platform/clock.h"
#include "platform/clock_system.h"

namespace pio::platform {
namespace {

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
  if (ClockSource* s = ClockScope::Current()) return s->Tick();
  return detail::SystemTickCount();
}

LocalTime Now() {
  if (ClockSource* s = ClockScope::Current()) return s->Local();
  return detail::SystemNow();
}

std::int64_t UnixTimeNow() {
  if (ClockSource* s = ClockScope::Current()) return s->UnixTime();
  return detail::SystemUnixTime();
}

std::uint32_t ScaledPeriod(std::uint32_t program_ms) {
  double real = program_ms / TimeScale();
  return real < 1.0 ? 1u : static_cast<std::uint32_t>(real);
}

UtcTime UtcTimeOf(std::int64_t seconds) {
  std::int64_t days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  UtcTime t;
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  // Civil date from a day count, in eras of 400 years.
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = yoe + era * 400 + (t.month <= 2 ? 1 : 0);
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

}  // namespace pio::platform
