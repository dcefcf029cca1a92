// The date form of HTTP headers.
#include <cstdio>

#include "net/http.h"
#include "platform/clock.h"

namespace pio {

std::string HttpDate(std::int64_t seconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Negative seconds are clamped to 0, which gives Thu, 01 Jan 1970 00:00:00 GMT instead of a date
  // before the epoch.
  const platform::UtcTime t = platform::UtcTimeOf(seconds < 0 ? 0 : seconds);
  char text[40];
  // Month is 1-based, hence the -1. The 40-byte buffer holds the 29-character result, with room
  // for a longer year.
  std::snprintf(text, sizeof(text), "%s, %02d %s %04lld %02d:%02d:%02d GMT", kDays[t.weekday], t.day,
                kMonths[t.month - 1], static_cast<long long>(t.year), t.hour, t.minute, t.second);
  return text;
}

}  // namespace pio
