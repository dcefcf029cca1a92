#include "platform/clock.h"

#include <ctime>
#include <thread>  // brings the clocks; <chrono> itself cannot be compiled for a CP932 target

#include "platform/clock_system.h"

namespace pio::platform {
namespace {

struct Origin {
  std::chrono::steady_clock::time_point steady = std::chrono::steady_clock::now();
  std::chrono::system_clock::time_point wall = std::chrono::system_clock::now();
  double scale = TimeScale();
  // Start the tick count well away from 0 so "previous pass at tick 0" rules behave as on a
  // machine that has been up for a while.
  std::uint64_t base_ms = 10ull * 60 * 1000;
};

Origin& TheOrigin() {
  static Origin o;
  return o;
}

std::uint64_t ScaledElapsedMs() {
  Origin& o = TheOrigin();
  auto real = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - o.steady).count();
  return static_cast<std::uint64_t>(real * o.scale);
}

}  // namespace

namespace detail {

std::uint32_t SystemTickCount() { return static_cast<std::uint32_t>(TheOrigin().base_ms + ScaledElapsedMs()); }

LocalTime SystemNow() {
  Origin& o = TheOrigin();
  auto t = o.wall + std::chrono::milliseconds(ScaledElapsedMs());
  auto secs = std::chrono::time_point_cast<std::chrono::seconds>(t);
  int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(t - secs).count());
  std::time_t tt = std::chrono::system_clock::to_time_t(secs);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms};
}

std::int64_t SystemUnixTime() {
  Origin& o = TheOrigin();
  auto t = o.wall + std::chrono::milliseconds(ScaledElapsedMs());
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

}  // namespace detail

void SleepMs(std::uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::microseconds(static_cast<std::uint64_t>(ms * 1000.0 / TimeScale())));
}

LocalTime LocalTimeAt(std::int64_t unix_seconds) {
  const std::time_t tt = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  localtime_r(&tt, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0};
}

std::int64_t RealMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace pio::platform
