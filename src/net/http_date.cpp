// The date form of HTTP headers, made without the C library's time zone state (which is not
// safe to use from several threads).
#include <cstdio>

#include "net/http.h"

namespace pio {

std::string HttpDate(std::int64_t seconds) {
  static const char* const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (seconds < 0) seconds = 0;
  std::int64_t days = seconds / 86400;
  const int in_day = static_cast<int>(seconds % 86400);
  const char* weekday = kDays[days % 7];  // 1970-01-01 was a Thursday
  // Civil date from a day count (proleptic Gregorian calendar, eras of 400 years).
  days += 719468;
  const std::int64_t era = days / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char text[40];
  std::snprintf(text, sizeof(text), "%s, %02d %s %04lld %02d:%02d:%02d GMT", weekday, day, kMonths[month - 1],
                static_cast<long long>(year), in_day / 3600, in_day / 60 % 60, in_day % 60);
  return text;
}

}  // namespace pio
