// The one clock of the program. PIO_TIME_SCALE makes program time run faster (demos and
// tests); intervals measured with TickCount keep their program-time values.
#pragma once
#include <cstdint>

#include "platform/thread_scope.h"

namespace pio::platform {

struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

// Milliseconds of program time since an arbitrary origin, wrapping like a 32-bit tick count.
std::uint32_t TickCount();
LocalTime Now();
// The local wall-clock time of a moment given as seconds since 1970 (UTC).
LocalTime LocalTimeAt(std::int64_t unix_seconds);
// Program time as seconds since 1970 (UTC): the wall clock, sped up as the tick is. Unlike the
// tick it keeps its meaning across restarts (at the normal speed).
std::int64_t UnixTimeNow();
// Sleeps this many milliseconds of program time.
void SleepMs(std::uint32_t ms);
// Real milliseconds for a timer period given in program time (never below 1).
std::uint32_t ScaledPeriod(std::uint32_t program_ms);
double TimeScale();
// Real milliseconds since an arbitrary origin, never going back and never sped up: how long
// something has lasted for the person watching it.
std::int64_t RealMs();

// The UTC calendar date and time of day of seconds since 1970 (proleptic Gregorian calendar;
// <chrono>'s calendar does not build with the Shift_JIS execution character set, and the C
// library's time zone state is not safe to use from several threads).
struct UtcTime {
  std::int64_t year;
  int month, day, hour, minute, second;
  int weekday;  // 0 = Sunday
};
UtcTime UtcTimeOf(std::int64_t seconds);

// Another clock than the system's (tests). The program's wiring carries it to each thread.
struct ClockSource {
  virtual ~ClockSource() = default;
  virtual std::uint32_t Tick() = 0;
  virtual LocalTime Local() = 0;
  // By default the tick's seconds after 2009-01-05 00:00 UTC, so a test moves both at once.
  virtual std::int64_t UnixTime() { return 1231113600 + Tick() / 1000; }
};
// Makes `source` the calling thread's clock while it lives (nullptr: the system clock).
using ClockScope = ThreadScoped<ClockSource>;

}  // namespace pio::platform
