// Which title continues a series, and which late links name its next part.
#include "patrol/next_part.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pio {
namespace {

// Read together, the cases expect a continuation to use the same marker and the same text around
// the number, after width folding and ignoring bracket kind and spaces. Its number must be exactly
// one higher. An unnumbered title counts as part 1, so "Part2" follows it, but only if the base
// text is unchanged.
TEST(NextPartTest, TitlePairs) {
  struct Case {
    const char* current;
    const char* candidate;
    bool next;  // IsNextPartTitle
  } cases[] = {
      // Number forms.
      {"雑談スレPart12", "雑談スレPart13", true},
      {"雑談スレ part12", "雑談スレ Part13", true},
      {"雑談スレＰａｒｔ１２", "雑談スレPart13", true},
      {"猫を語るスレ その12", "猫を語るスレ その13", true},
      {"猫を語るスレ その九", "猫を語るスレ その十", true},
      {"猫を語るスレ その十二", "猫を語るスレ その十三", true},
      {"猫を語るスレ その十九", "猫を語るスレ その二十", true},
      {"猫を語るスレ その九十九", "猫を語るスレ その百", true},
      {"【速報】ニュース★12", "【速報】ニュース★13", true},
      {"ニュース★９", "ニュース★１０", true},
      {"ニュース★99", "ニュース★100", true},
      {"将棋総合スレ 第12局", "将棋総合スレ 第13局", true},
      {"ラーメン 12杯目", "ラーメン 13杯目", true},
      {"ラーメン12", "ラーメン13", true},
      {"PS4総合スレ Part3", "PS4総合スレ Part4", true},
      {"2009年の話題 Part3", "2009年の話題 Part4", true},
      {"雑談スレ", "雑談スレ Part2", true},
      {"雑談スレ", "【雑談スレ】Part2", false},
      // Brackets and spaces.
      {"【雑談】スレ Part12", "[雑談]スレPart13", true},
      {"（雑談）スレ　Part12", "(雑談) スレ Part13", true},
      {"「映画」を語る その3", "『映画』を語る その4", true},
      // Another series.
      {"雑談スレPart12", "質問スレPart13", false},
      {"雑談スレPart12", "雑談スレ避難所Part13", false},
      {"猫を語るスレ その12", "猫を語るスレ Part13", false},
      {"PS4総合スレ", "PS5総合スレ", false},
      {"2ch雑談", "3ch雑談", false},
      {"ニュース★12", "ニュース", false},
      // A lower number, the same number, a number skipped.
      {"雑談スレPart12", "雑談スレPart11", false},
      {"雑談スレPart12", "雑談スレPart12", false},
      {"雑談スレPart12", "雑談スレPart14", false},
      {"猫を語るスレ その十二", "猫を語るスレ その十二", false},
      // Numbers that are no part.
      {"ゲーム1.5版スレ", "ゲーム2.5版スレ", false},
      {"2009年の話題", "2010年の話題", false},
      // Nothing to compare.
      {"", "Part2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " -> " + c.candidate);
    // SCOPED_TRACE names the failing pair in the report.
    EXPECT_EQ(IsNextPartTitle(c.current, c.candidate), c.next);
  }
}

// Unlike IsNextPartTitle, any higher number in the same series passes, so 12 to 14 is accepted. A
// candidate without a number does not pass.
TEST(NextPartTest, LaterPartsMayHaveSkippedANumber) {
  EXPECT_TRUE(IsLaterPartTitle("雑談スレPart12", "雑談スレPart14"));
  EXPECT_TRUE(IsLaterPartTitle("雑談スレPart12", "雑談スレ Part13"));
  EXPECT_FALSE(IsLaterPartTitle("雑談スレPart12", "雑談スレPart12"));
  EXPECT_FALSE(IsLaterPartTitle("雑談スレPart12", "雑談スレPart9"));
  EXPECT_FALSE(IsLaterPartTitle("雑談スレPart12", "質問スレPart14"));
  EXPECT_FALSE(IsLaterPartTitle("雑談スレPart12", "雑談スレ"));
}

// Kanji numbers are read both positionally ("二〇" gives 20) and with 百 and 十 ("百二十三" gives 123). A
// digit inside a word like "PS4" is not a part number, and 9999999 is rejected. A leading "Part3"
// wins over a later year.
TEST(NextPartTest, PartNumberRead) {
  struct Case {
    const char* title;
    int number;  // -1: none
  } cases[] = {
      {"スレPart12", 12}, {"スレ その１２", 12},    {"スレ★3", 3},    {"スレ 百二十三杯目", 123},
      {"二〇スレ目", 20}, {"PS4スレ", -1},          {"スレ", -1},     {"スレ 9999999", -1},
      {"2ch 雑談 5", 5},  {"Part3 雑談 2009年", 3}, {"統一スレ", -1}, {"一般スレ その2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const SeriesTitle s = ReadSeriesTitle(c.title);
    EXPECT_EQ(s.number.value_or(-1), c.number);
  }
}

// One dat line in name<>mail<>date<>body<> form, with the spaces around the body that dat lines
// carry.
std::string Line(const std::string& body) { return "名無し<>sage<>2009/01/05(月) 07:03:05<> " + body + " <>\n"; }

TEST(NextPartTest, LinksOfTheLatePostsToNewerThreadsOfTheBoard) {
  const std::string self = "http://bbs.example/test/read.cgi/board/1000/";
  const std::string next = "http://bbs.example/test/read.cgi/board/2000/";
  // A thread of 30 posts: all are among the last 50.
  std::string dat = Line("テスト");
  dat += Line("次スレ ttp://bbs.example/test/read.cgi/board/2000/ です");
  dat += Line(
      "<a href=\"http://bbs.example/test/read.cgi/board/2000/l50\" target=\"_blank\">"
      "http://bbs.example/test/read.cgi/board/2000/l50</a>");
  dat += Line("前スレ http://bbs.example/test/read.cgi/board/900/");   // older
  dat += Line("別板 http://bbs.example/test/read.cgi/other/3000/");    // another board
  dat += Line("別鯖 http://other.example/test/read.cgi/board/3000/");  // another host
  dat += Line("同じ http://bbs.example/test/read.cgi/board/1000/");    // itself
  dat += Line("壊れ http://bbs.example/test/read.cgi/board/30x0/");    // no key
  dat += Line("ps://bbs.example/test/read.cgi/board/4000/");           // no address
  dat += Line("https://BBS.example/test/read.cgi/board/5000/100-");
  EXPECT_EQ(LaterThreadLinks(dat, self),
            (std::vector<std::string>{next, "http://bbs.example/test/read.cgi/board/5000/"}));

  // A long thread: only what follows the 900th post, or the last 50 posts, counts.
  std::string long_dat;
  // With 1000 posts the window is posts 901 to 1000, so post 900's link is left out and post 901's
  // is kept.
  for (int i = 1; i <= 1000; ++i)
    long_dat += Line(i == 900   ? "http://bbs.example/test/read.cgi/board/6000/"
                     : i == 901 ? "http://bbs.example/test/read.cgi/board/7000/"
                                : "本文");
  EXPECT_EQ(LaterThreadLinks(long_dat, self), std::vector<std::string>{"http://bbs.example/test/read.cgi/board/7000/"});
  std::string short_dat;
  // With 120 posts the last 50 are posts 71 to 120, so post 70 is left out and post 71 is kept.
  for (int i = 1; i <= 120; ++i)
    short_dat += Line(i == 70   ? "http://bbs.example/test/read.cgi/board/6000/"
                      : i == 71 ? "http://bbs.example/test/read.cgi/board/7000/"
                                : "本文");
  EXPECT_EQ(LaterThreadLinks(short_dat, self),
            std::vector<std::string>{"http://bbs.example/test/read.cgi/board/7000/"});
}

// Keys compare as numbers, not strings: "10000" is newer than "9999" though it sorts first as
// text. An equal key is not newer.
TEST(NextPartTest, NewerKeys) {
  EXPECT_TRUE(IsNewerKey("1234567891", "1234567890"));
  EXPECT_TRUE(IsNewerKey("10000", "9999"));
  EXPECT_FALSE(IsNewerKey("9999", "10000"));
  EXPECT_FALSE(IsNewerKey("1234", "1234"));
}

}  // namespace
}  // namespace pio
