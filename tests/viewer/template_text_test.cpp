/*
 * Checks the HTML pieces that TemplateText hands out by number. Piece 1 is the document head,
 * piece 2 carries the script, styles and floating layers, and pieces 3 to 5 frame the posts and
 * the hiding form; pieces 6 and 7 equal the maintenance texts, and any other number gives an empty
 * string. Most tests look for substrings rather than parse the HTML, and they check order by
 * moving a search start past each earlier match. Script() cuts the script body out of piece 2 for
 * several tests, and each of them asserts the result is non-empty first.
 */
#include "viewer/template_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "maint/texts.h"
#include "platform/encoding.h"

namespace pio {
namespace {

// When text is shorter than prefix, compare sees only the shorter tail of text, so it returns
// non-zero and the result is false.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}
// The size check has to come first: without it, text.size() - suffix.size() would wrap around as
// an unsigned value for a short text.
bool EndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The UTF-8 source file the pieces are made from, found beside this test's own source.
std::string SourceFile(const std::string& name) {
  // The tests' folder as the build names it: __FILE__ may be relative to the build folder (a
  // compiler cache makes it so), which a test run from elsewhere cannot follow.
  std::ifstream in(std::string(PIO_TEST_SOURCE_DIR) + "/../src/viewer/" + name, std::ios::binary);
  // The file is opened in binary, so its bytes arrive unchanged for the exact comparison. A file
  // that cannot be opened adds nothing, so the round-trip comparison then fails.
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Returns what lies between the opening marker, including its CRLF, and the closing marker. The
// opening marker is 37 bytes long, so with from = 100 and to = 1000 the result is substr(137,
// 863).
std::string Script() {
  std::string piece = TemplateText(2);
  std::string open = "<script type=\"text/javascript\"><!--\r\n";
  std::size_t from = piece.find(open);
  std::size_t to = piece.find("//--></script>");
  // Without this guard, an npos from either search would be used in the arithmetic below and give
  // a wrapped offset.
  if (from == std::string::npos || to == std::string::npos) return {};
  return piece.substr(from + open.size(), to - from - open.size());
}

TEST(TemplateText, PieceOneIsTheDocumentHeadUpToTheCharsetMeta) {
  EXPECT_EQ(TemplateText(1),
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
            "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n"
            "<html>\r\n"
            "\t<head>\r\n"
            "\t\t<meta http-equiv=\"Content-Type\" content=\"text/html; charset=shift_jis\">\r\n");
}

// Archive management finds the state marker at a fixed place, so piece 1 must keep its length.
TEST(TemplateText, StateMarkerOfAWrittenHeadLiesWhereArchiveManagementLooks) {
  // A head as the page writer lays it out. Piece 1 is 196 bytes and the version line is 27 bytes,
  // and the marker follows two more tabs: 196 + 27 + 2 = 225.
  std::string head = TemplateText(1) + "\t\t<meta Pio-Vertion=\"16\">\r\n\t\t<meta Pio-SureMode=\"DOWN\">\r\n";
  EXPECT_EQ(head.find("<meta Pio-SureMode=\"DOWN\">"), 225u);
}

// Checks numbers below the range (-1, 0) and above it (8, 100).
TEST(TemplateText, UnknownPiecesAreEmpty) {
  for (int piece : {-1, 0, 8, 100}) EXPECT_EQ(TemplateText(piece), "") << piece;
}

TEST(TemplateText, PiecesSixAndSevenAreTheMaintenanceTexts) {
  EXPECT_EQ(TemplateText(6), FarewellLetterText());
  EXPECT_EQ(TemplateText(7), ProfileText());
}

// Pieces 6 and 7 are left out; only pieces 1 to 5 are held to CRLF. The i > 0 and i + 1 guards
// keep the neighbour lookups inside the string at either end.
TEST(TemplateText, EveryLineEndsInCrLf) {
  for (int piece = 1; piece <= 5; ++piece) {
    std::string text = TemplateText(piece);
    ASSERT_FALSE(text.empty()) << piece;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF in piece " << piece << " at " << i;
      }
      if (text[i] == '\r') {
        ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR in piece " << piece << " at " << i;
      }
    }
  }
}

// Only the body tag is asserted to exist. A missing script or style marker shows up as npos, which
// makes the later EXPECT_LT comparisons fail.
TEST(TemplateText, PieceTwoClosesTheTitleAndEndsOpeningTheInformationBox) {
  std::string piece = TemplateText(2);
  EXPECT_TRUE(StartsWith(piece, "</title>\r\n"));
  EXPECT_TRUE(EndsWith(piece, "\r\n\t\t<div class=\"info\">このスレは、<span class=\"info\">"));
  // Script, then styles, then the head closes and the body starts the viewer.
  std::size_t script = piece.find("<script type=\"text/javascript\"><!--");
  std::size_t script_end = piece.find("//--></script>");
  std::size_t style = piece.find("<style type=\"text/css\">");
  std::size_t head_end = piece.find("</head>");
  std::size_t body = piece.find("<body onLoad=\"javascript:start();\" onMousemove=\"javascript:m_move();\">");
  ASSERT_NE(body, std::string::npos);
  EXPECT_LT(script, script_end);
  EXPECT_LT(script_end, style);
  EXPECT_LT(style, head_end);
  EXPECT_LT(head_end, body);
}

// Each layer is searched for from the end of the one before, which enforces this order: tip1 to
// tip20, then imenu, ivier and url_t. If "<body " were missing, at would be npos and the first
// search would fail its assert.
TEST(TemplateText, PieceTwoCarriesTheLayersInOrderAfterTheBodyTag) {
  std::string piece = TemplateText(2);
  std::size_t at = piece.find("<body ");
  std::vector<std::string> layers;
  for (int k = 1; k <= 20; ++k) {
    layers.push_back("<div id=\"tip" + std::to_string(k) + "\" class=\"tip\" onDblClick=\"javascript:ct(" +
                     std::to_string(k) + ");\"></div>\r\n");
  }
  layers.push_back("<div id=\"imenu\" class=\"tip\"></div>\r\n");
  layers.push_back("<div id=\"ivier\" class=\"tip\" onDblClick=\"javascript:ivclose('<t');\"></div>\r\n");
  layers.push_back("<div id=\"url_t\" class=\"tip\"></div>\r\n");
  for (const std::string& layer : layers) {
    std::size_t found = piece.find(layer, at);
    ASSERT_NE(found, std::string::npos) << layer;
    at = found + layer.size();
  }
  EXPECT_LT(at, piece.find("<div class=\"info\">"));
}

// These are plain substring checks, not parsed CSS. Entries that end at "{" fix only the selector,
// not its declarations.
TEST(TemplateText, StylesCarryEverySelector) {
  std::string piece = TemplateText(2);
  for (const char* rule :
       {".no { font-weight: bold; color: #0000FF; }", "span.na { font-weight: bold; color: #008800; }",
        "span.kt { font-weight: normal; }", "div.tip { position: absolute; }",
        "span.h { color: #FFFFFF; font-size: 1px; }", "a.tmenu:hover {", "div.menu {",
        "a.menu:hover, a.menu:active { background-color: #316ac5; color: #FFFFFF; }", ".i { float: left;",
        "div.info { background-color: #FFFFCC;", "span.info { font-size: 1.3em; }"}) {
    EXPECT_TRUE(Contains(piece, rule)) << rule;
  }
}

// Each name must begin a line as "function name {". Because every match must come after the
// previous one, both a missing function and a swapped pair are reported.
TEST(TemplateText, ScriptDefinesEveryFunctionInItsOrder) {
  std::string script = Script();
  ASSERT_FALSE(script.empty());
  std::size_t at = 0;
  for (const char* name : {"start()",
                           "m_move(e)",
                           "s_res(mother, res)",
                           "ct(tid)",
                           "cta()",
                           "g_res(mother, res)",
                           "w_res(mother, res)",
                           "id_info(id)",
                           "no_menu(mother, res)",
                           "ID_menu(mother, res)",
                           "abn(info, mode)",
                           "go_abn(res)",
                           "create_tag(res)",
                           "s_tip(tid, tag)",
                           "i_menu(url, file)",
                           "ijmp(url)",
                           "ishow(file)",
                           "imenuclose()",
                           "i_vier(mother, url, file)",
                           "ivclose(mode)",
                           "set_res(nomber, who, info)",
                           "res_info(nomber, who)",
                           "s_ley(tag, ley, x, y, t)",
                           "url_tip(mode, MsgType)"}) {
    std::size_t found = script.find(std::string("\nfunction ") + name + " {");
    ASSERT_NE(found, std::string::npos) << name;
    EXPECT_GT(found, at) << name << " out of order";
    at = found;
  }
}

// The script sits in an HTML comment inside the script element; any of these would end the
// element or the comment early and the browser would show the rest as page text.
TEST(TemplateText, ScriptHoldsNothingThatEndsItsElementEarly) {
  // Script() leaves out its own wrapper markers, so any of these found in the body would close the
  // element or the comment too early. Only the lower-case and upper-case spellings of the closing
  // tag are checked.
  std::string script = Script();
  ASSERT_FALSE(script.empty());
  for (const char* bad : {"</script", "<script", "<!--", "-->", "</SCRIPT"}) EXPECT_FALSE(Contains(script, bad)) << bad;
}

TEST(TemplateText, ScriptStringsAreShiftJis) {
  std::string script = Script();
  // "あぼ～ん": the wave dash is 0x81 0x60 as on Windows; "表" of "別窓表示" has 0x5C as its
  // second byte and must stay one character.
  EXPECT_TRUE(Contains(script, "\x82\xa0\x82\xda\x81\x60\x82\xf1"));
  EXPECT_TRUE(Contains(script, "\x95\xca\x91\x8b\x95\x5c\x8e\xa6"));
  // The literals are matched byte for byte against the script. The failure message passes them
  // through Utf8FromSjis so that the report is readable.
  for (const char* text : {"ブラウザが特定できません。\\nInternet Explorerと仮定します。",
                           "は未来安価：参照できません",
                           "は、未来安価",
                           "に対するアンカーは<b>",
                           " の書き込み回数：全<b>",
                           "このレスをあぼ～ん",
                           "この名前であぼ～ん",
                           "このIDをあぼーん",
                           "あぼーん済み",
                           "URLを開く",
                           "別窓表示",
                           "閉じる",
                           "全部閉じる",
                           "URLクリックで別窓表示します",
                           "NGファイル注意！",
                           "画像ダウンロード失敗",
                           "圧縮ファイルダウンロードしました",
                           "コードが数値ではないです",
                           " 名前：",
                           " 投函日："}) {
    EXPECT_TRUE(Contains(script, text)) << platform::Utf8FromSjis(text);
  }
}

// Back to UTF-8 with LF, the pieces are exactly the files they are made from: nothing lost or
// replaced in the conversion.
TEST(TemplateText, PiecesConvertBackToTheirSourceFiles) {
  // Piece 2 is built from three source files, which are joined in the listed order before the
  // comparison.
  struct Case {
    int piece;
    std::vector<const char*> files;
  };
  for (const Case& c : std::vector<Case>{{1, {"piece1.html"}},
                                         {2, {"piece2_head.html", "viewer.js", "piece2_tail.html"}},
                                         {3, {"piece3.html"}},
                                         {4, {"piece4.html"}},
                                         {5, {"piece5.html"}}}) {
    std::string source;
    for (const char* file : c.files) source += SourceFile(file);
    ASSERT_FALSE(source.empty()) << c.piece;
    // The piece is turned back to UTF-8, then the CR of each CRLF pair is dropped. For example,
    // "a\r\nb" becomes "a\nb", while a lone CR stays and would make the comparison fail.
    std::string back = platform::Utf8FromSjis(TemplateText(c.piece));
    std::string lf;
    for (std::size_t i = 0; i < back.size(); ++i) {
      if (back[i] == '\r' && i + 1 < back.size() && back[i + 1] == '\n') continue;
      lf += back[i];
    }
    EXPECT_EQ(lf, source) << "piece " << c.piece;
  }
}

TEST(TemplateText, PieceThreeClosesTheInformationBoxAndOpensThePosts) {
  std::string piece = TemplateText(3);
  // Piece 3 starts by closing the info box that piece 2 leaves open.
  EXPECT_TRUE(StartsWith(piece, "</div>\r\n\r\n"));
  EXPECT_TRUE(Contains(piece, "<!-- ここからスレ本文 -->\r\n"));
  EXPECT_TRUE(EndsWith(piece, "\r\n"));
}

TEST(TemplateText, PieceFourEndsWithTheCommentBeforeTheForms) {
  std::string piece = TemplateText(4);
  // The search string contains a full-width space, so it must match the template byte for byte.
  std::size_t end = piece.find("<!--　ここまでスレ本文 -->");
  std::size_t rule = piece.find("<hr>");
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(end, rule);
  EXPECT_TRUE(EndsWith(piece, "<!--現在の最終レス番 valueの値に書き込み-->\r\n"));
}

TEST(TemplateText, PieceFiveHoldsTheFifteenEmptyHidingFieldsInOrder) {
  std::string piece = TemplateText(5);
  // The page writer ends the beid_ form without a line end.
  EXPECT_TRUE(StartsWith(piece, "\r\n"));
  EXPECT_TRUE(Contains(piece, "ユーザーあぼ～ん"));
  EXPECT_TRUE(Contains(piece, "ABCDEFGHI"));
  // The ordered parts are searched for only from the form tag onward. Text before the form, such
  // as the explaining example, cannot satisfy them.
  std::size_t at = piece.find("<form name=\"abn_\">");
  ASSERT_NE(at, std::string::npos);
  std::vector<std::string> expected;
  expected.push_back("<!-- 名前のあぼーん設定はここから-->");
  for (int k = 1; k <= 5; ++k)
    expected.push_back("<input type=\"hidden\" name=\"abn" + std::to_string(k) + "\" value=\"\">");
  expected.push_back("<!--　IDのあぼーん設定はここから-->");
  for (int k = 10; k <= 14; ++k)
    expected.push_back("<input type=\"hidden\" name=\"abn" + std::to_string(k) + "\" value=\"\">");
  expected.push_back("<!--　本文のあぼーん設定はここから-->");
  for (int k = 20; k <= 24; ++k)
    expected.push_back("<input type=\"hidden\" name=\"abn" + std::to_string(k) + "\" value=\"\">");
  expected.push_back("</form>");
  expected.push_back("</body>");
  expected.push_back("</html>");
  for (const std::string& part : expected) {
    std::size_t found = piece.find(part, at);
    ASSERT_NE(found, std::string::npos) << platform::Utf8FromSjis(part);
    at = found + part.size();
  }
  // Exactly these 15 inputs: the script reads no others.
  std::size_t inputs = 0;
  // Each search restarts one byte past the last match, so every "<input" is counted once.
  for (std::size_t p = piece.find("<input"); p != std::string::npos; p = piece.find("<input", p + 1)) ++inputs;
  EXPECT_EQ(inputs, 16u);  // the 15 fields and the example in the explaining comment
  EXPECT_TRUE(EndsWith(piece, "\r\n"));
}

}  // namespace
}  // namespace pio
