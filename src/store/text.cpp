#include "store/text.h"

#include <cstdio>
#include <mutex>

#include "platform/clock.h"

namespace pio {

int InStr(int start, std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return start;
  if (start < 1) return 0;
  std::size_t from = static_cast<std::size_t>(start - 1);
  if (from >= text.size()) return 0;
  std::size_t pos = text.find(pattern, from);
  return pos == std::string_view::npos ? 0 : static_cast<int>(pos + 1);
}

int CountChar(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  int n = 0;
  for (char c : text)
    if (c == pattern[0]) ++n;
  return n;
}

std::string NumberText(std::int32_t value) { return std::to_string(value); }

std::string RecordStampOf(const platform::LocalTime& t) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d%03d", t.year, t.month, t.day, t.hour, t.minute, t.second,
                t.millisecond);
  return buf;
}

std::string RecordStamp() {
  // A repeated name would silently replace another record, so wait for the clock to move
  // on when it has not (coarse clocks, two records in the same millisecond).
  static std::mutex mutex;
  static std::string last;
  std::lock_guard<std::mutex> lock(mutex);
  std::string stamp = RecordStampOf(platform::Now());
  for (int tries = 0; stamp <= last && tries < 100; ++tries) {
    platform::SleepMs(1);
    stamp = RecordStampOf(platform::Now());
  }
  if (stamp <= last) {
    // The clock is stuck (a test clock, or it went backwards): count on from the last name.
    stamp = last;
    for (std::size_t i = stamp.size(); i-- > 0;) {
      if (stamp[i] < '9') {
        ++stamp[i];
        break;
      }
      stamp[i] = '0';
    }
  }
  last = stamp;
  return stamp;
}

}  // namespace pio
