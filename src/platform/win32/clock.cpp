#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "platform/clock.h"

namespace pio::platform {
namespace {

std::atomic<ClockSource*> g_source{nullptr};

double ReadScale() {
  const char* v = std::getenv("PIO_TIME_SCALE");
  if (!v || !*v) return 1.0;
  double s = std::strtod(v, nullptr);
  return s >= 1.0 ? s : 1.0;
}

// Program time starts at the machine's tick count and, when scaled, runs faster from there.
struct Origin {
  ULONGLONG tick64 = ::GetTickCount64();
  DWORD tick = ::GetTickCount();
  FILETIME wall{};
  double scale = ReadScale();
  Origin() { ::GetSystemTimeAsFileTime(&wall); }
};

Origin& TheOrigin() {
  static Origin o;
  return o;
}

ULONGLONG ScaledElapsedMs() {
  Origin& o = TheOrigin();
  return static_cast<ULONGLONG>(static_cast<double>(::GetTickCount64() - o.tick64) * o.scale);
}

}  // namespace

double TimeScale() { return TheOrigin().scale; }

std::uint32_t TickCount() {
  if (ClockSource* s = g_source.load()) return s->Tick();
  Origin& o = TheOrigin();
  if (o.scale == 1.0) return ::GetTickCount();
  return static_cast<std::uint32_t>(o.tick + ScaledElapsedMs());
}

LocalTime Now() {
  if (ClockSource* s = g_source.load()) return s->Local();
  Origin& o = TheOrigin();
  SYSTEMTIME st;
  if (o.scale == 1.0) {
    ::GetLocalTime(&st);
  } else {
    ULARGE_INTEGER t;
    t.LowPart = o.wall.dwLowDateTime;
    t.HighPart = o.wall.dwHighDateTime;
    t.QuadPart += ScaledElapsedMs() * 10000ull;  // FILETIME counts 100 ns
    FILETIME utc{t.LowPart, t.HighPart};
    FILETIME local;
    ::FileTimeToLocalFileTime(&utc, &local);
    ::FileTimeToSystemTime(&local, &st);
  }
  return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

void SleepMs(std::uint32_t ms) { ::Sleep(static_cast<DWORD>(ms / TimeScale())); }

std::uint32_t ScaledPeriod(std::uint32_t program_ms) {
  double real = program_ms / TimeScale();
  return real < 1.0 ? 1u : static_cast<std::uint32_t>(real);
}

void SetClockSource(ClockSource* source) { g_source.store(source); }

}  // namespace pio::platform
