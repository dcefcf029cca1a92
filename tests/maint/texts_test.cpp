// The profile text and the farewell letter: the frame of the guide and its fixed lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maint/texts.h"

namespace pio {
namespace {

// Splits on CR LF only; a last piece with no CR LF after it is dropped and reported by the
// expectation below.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  // For "a\r\nb\r\n": end=1 gives "a" and at=3, then end=4 gives "b" and at=6, which equals the
  // size.
  for (std::size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    out.push_back(text.substr(at, end - at));
  EXPECT_EQ(at, text.size()) << "text ends without CR LF";
  return out;
}

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

TEST(ProfileText, EightFramedSectionsInOrderWithinTheSizeLimit) {
  const std::string text = ProfileText();
  EXPECT_LE(text.size(), 3600u);
  // Holds only when the first line feed is the one closing the first CR LF, so a bare LF before it
  // fails.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  const std::vector<std::string> titles = {"はじめに",         "お知らせ",           "MOSSKAPERとは？", "使い方",
                                           "キャラクター紹介", "マスターラブコール", "NGファイル機能",  "その他"};
  std::vector<std::string> lines = Lines(text);
  std::vector<std::string> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (StartsWith(l, "┏")) {
      // A top frame line needs its middle and bottom lines after it.
      ASSERT_LT(i + 2, lines.size());
      const std::string& mid = lines[i + 1];
      const std::string& bottom = lines[i + 2];
      // The three frame lines have the same width and the right characters at both ends.
      EXPECT_EQ(l.size(), mid.size());
      EXPECT_EQ(l.size(), bottom.size());
      EXPECT_TRUE(StartsWith(mid, "┃") && mid.substr(mid.size() - 2) == "┃");
      EXPECT_TRUE(StartsWith(bottom, "┗") && bottom.substr(bottom.size() - 2) == "┛");
      EXPECT_EQ(l.substr(l.size() - 2), "┓");
      // The end checks compare two-byte slices with the bar characters, so four bytes at each end
      // are the bar and the full-width space.
      std::string title = mid.substr(4, mid.size() - 8);  // "┃　" ... "　┃"
      while (!title.empty() && title.back() == ' ') title.pop_back();
      found.push_back(title);
      // A blank line before every section but the first.
      if (i > 0) {
        EXPECT_EQ(lines[i - 1], "");
      }
      // Skips the middle and bottom lines so they are not judged as body text.
      i += 2;
    } else if (!l.empty()) {
      // Body lines must be indented with a full-width space or a tab.
      EXPECT_TRUE(StartsWith(l, "　") || StartsWith(l, "\t")) << l;
    }
  }
  EXPECT_EQ(found, titles);
  // Pieces wrapped in CR LF must each stand as a whole line.
  for (const char* quoted :
       {"\r\n　バージョン16で、スレ登録時に登録ボタンが無視される不具合を解消\r\n",
        "\r\n　「ピオ」という名前の16歳の女の子です。\r\n", "\r\n　　※実在のキャラクターとは一切関係がありません。\r\n",
        "T Jzkk Yrz.", "sage", "SKIP", "SURE", "CLOSE", "/test/read.cgi/"})
    EXPECT_NE(text.find(quoted), std::string::npos) << quoted;
}

TEST(FarewellLetter, IsALetterWithCrLfLines) {
  const std::string text = FarewellLetterText();
  EXPECT_FALSE(Lines(text).empty());
  EXPECT_NE(text.find("妹"), std::string::npos);
}

}  // namespace
}  // namespace pio
