/*
 * Supplies the Windows tick count, local time, Unix time, sleep and real time, with program time
 * optionally running faster than the machine's. A single Origin, built on first use, records the
 * tick counts, the wall clock and TimeScale() at that moment. When the scale is 1.0 each function
 * reads the system directly; otherwise it adds the scaled milliseconds elapsed since the origin to
 * the recorded value. SleepMs divides by the scale, and RealMs is never scaled.
 */
#include <windows.h>

#include "platform/clock.h"
#include "platform/clock_system.h"

namespace pio::platform {
namespace {

// Program time starts at the machine's tick count and, when scaled, runs faster from there.
struct Origin {
  ULONGLONG tick64 = ::GetTickCount64();
  DWORD tick = ::GetTickCount();
  FILETIME wall{};
  // The scale is read once, so later changes to TimeScale() do not move program time.
  double scale = TimeScale();
  Origin() { ::GetSystemTimeAsFileTime(&wall); }
};

Origin& TheOrigin() {
  // A function-local static is built on the first call, in a thread-safe way, so every clock
  // shares one origin.
  static Origin o;
  return o;
}

ULONGLONG ScaledElapsedMs() {
  Origin& o = TheOrigin();
  // For example, 2000 real ms at scale 3.0 gives 6000.
  return static_cast<ULONGLONG>(static_cast<double>(::GetTickCount64() - o.tick64) * o.scale);
}

}  // namespace

namespace detail {

std::uint32_t SystemTickCount() {
  Origin& o = TheOrigin();
  if (o.scale == 1.0) return ::GetTickCount();
  // The sum is cut to 32 bits, so it wraps like GetTickCount does.
  return static_cast<std::uint32_t>(o.tick + ScaledElapsedMs());
}

LocalTime SystemNow() {
  Origin& o = TheOrigin();
  SYSTEMTIME st;
  if (o.scale == 1.0) {
    ::GetLocalTime(&st);
  } else {
    ULARGE_INTEGER t;
    t.LowPart = o.wall.dwLowDateTime;
    t.HighPart = o.wall.dwHighDateTime;
    // For example, 1500 ms adds 15,000,000 units.
    t.QuadPart += ScaledElapsedMs() * 10000ull;  // FILETIME counts 100 ns
    FILETIME utc{t.LowPart, t.HighPart};
    FILETIME local;
    ::FileTimeToLocalFileTime(&utc, &local);
    ::FileTimeToSystemTime(&local, &st);
  }
  return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

std::int64_t SystemUnixTime() {
  Origin& o = TheOrigin();
  ULARGE_INTEGER t;
  FILETIME now;
  if (o.scale == 1.0) {
    ::GetSystemTimeAsFileTime(&now);
  } else {
    now = o.wall;
  }
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  if (o.scale != 1.0) t.QuadPart += ScaledElapsedMs() * 10000ull;
  // FILETIME counts 100 ns from 1601-01-01.
  return static_cast<std::int64_t>(t.QuadPart / 10000000ull) - 11644473600ll;
}

}  // namespace detail

// For example, 1000 ms at scale 2.0 sleeps 500 real ms.
void SleepMs(std::uint32_t ms) { ::Sleep(static_cast<DWORD>(ms / TimeScale())); }

std::int64_t RealMs() { return static_cast<std::int64_t>(::GetTickCount64()); }

LocalTime LocalTimeAt(std::int64_t unix_seconds) {
  // FILETIME counts 100 ns from 1601.
  constexpr std::int64_t kSeconds1601To1970 = 11644473600;
  const std::uint64_t ticks = static_cast<std::uint64_t>(unix_seconds + kSeconds1601To1970) * 10000000u;
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{}, st{};
  // When either conversion fails, the UTC fields are used as they stand.
  if (!::FileTimeToSystemTime(&ft, &utc) || !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &st)) st = utc;
  return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, 0};
}

}  // namespace pio::platform
