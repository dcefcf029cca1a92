/*
 * Tests the text helpers. InStr is a 1-based search from a start position, and CountChar counts
 * the pattern's first byte. NumberText writes plain decimals. RecordStamp builds 17-digit names
 * from a frozen clock that is installed through ClockScope and never moves.
 */
#include "store/text.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/clock.h"

namespace pio {
namespace {

// Positions are 1-based, and 0 means not found. For {2, "abcabc", "abc"} the search starts past
// the match at 1 and finds 4. An empty pattern returns the start itself, even past the end (5) or
// below zero (-3).
TEST(InStr, FindsFromStartAndHonoursEdges) {
  struct Case {
    int start;
    const char* text;
    const char* pattern;
    int want;
  } cases[] = {
      {1, "abcabc", "c", 3}, {4, "abcabc", "c", 6}, {7, "abcabc", "c", 0}, {5, "abc", "", 5},
      {0, "abcabc", "a", 0}, {-3, "abc", "", -3},   {1, "abc", "abcd", 0}, {2, "abcabc", "abc", 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InStr(c.start, c.text, c.pattern), c.want) << c.start << " " << c.text << " " << c.pattern;
}

TEST(CountChar, CountsFirstPatternByte) {
  EXPECT_EQ(CountChar("http://host/test/read.cgi/board/123/", "/"), 7);
  // Only '/' from "/xyz" is counted, so the other pattern bytes are ignored. An empty pattern
  // counts nothing.
  EXPECT_EQ(CountChar("a/b", "/xyz"), 1);
  EXPECT_EQ(CountChar("abc", ""), 0);
}

TEST(NumberText, PlainDecimal) {
  EXPECT_EQ(NumberText(-15), "-15");
  EXPECT_EQ(NumberText(0), "0");
  EXPECT_EQ(NumberText(2147483647), "2147483647");
  // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit an
  // int before it is negated.
  EXPECT_EQ(NumberText(-2147483647 - 1), "-2147483648");
}

struct FixedClock : platform::ClockSource {
  platform::LocalTime t{2009, 1, 5, 7, 3, 5, 42};
  std::uint32_t Tick() override { return 0; }
  platform::LocalTime Local() override { return t; }
};

TEST(RecordStamp, FieldsAreZeroPaddedToSeventeenDigits) {
  struct Case {
    platform::LocalTime t;
    const char* want;
  } cases[] = {
      {{2009, 1, 5, 7, 3, 5, 42}, "20090105070305042"},
      {{2010, 12, 31, 23, 59, 59, 999}, "20101231235959999"},
      {{2011, 10, 1, 0, 0, 0, 0}, "20111001000000000"},
      {{2012, 2, 29, 10, 10, 10, 7}, "20120229101010007"},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordStampOf(c.t), c.want);
}

TEST(RecordStamp, SeventeenDigitsAndNeverRepeats) {
  FixedClock clock;
  platform::ClockScope clock_in(&clock);
  std::string first = RecordStamp();
  // A clock that does not move still yields distinct, increasing names.
  std::set<std::string> seen{first};
  std::string prev = first;
  for (int i = 0; i < 5; ++i) {
    std::string s = RecordStamp();
    EXPECT_EQ(s.size(), 17u);
    EXPECT_GT(s, prev);
    EXPECT_TRUE(seen.insert(s).second);
    prev = s;
  }
  // The first stamp may lie past the frozen time's name, so either is accepted.
  EXPECT_TRUE(first == "20090105070305042" || first > "20090105070305042");
}

}  // namespace
}  // namespace pio
