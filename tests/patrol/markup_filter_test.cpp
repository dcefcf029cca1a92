// Hostile markup in every field of a dat line and in a thread's title and board name: the
// converted post and the written page hold it only as inert text, while the BBS's own tags
// pass byte for byte.
#include "patrol/markup_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "patrol/convert.h"
#include "patrol/thread_page.h"
#include "store/records.h"
#include "store/tracked_thread.h"
#include "viewer/template_text.h"

namespace pio {
namespace {

struct Case {
  const char* written;  // as the server sent it
  const char* shown;    // as the page holds it
};

// Each fragment is put into the name, mail, date and body of one post.
const Case kFragments[] = {
    // What was seen to run from a saved page.
    {"<script>document.title=\"pwned\"</script>", "&lt;script>document.title=\"pwned\"&lt;/script>"},
    {"<img src=x onerror=\"alert(1)\">", "<img>"},
    {"<a href=\"javascript:alert(2)\">x</a>", "<a>x</a>"},
    {"名無し<script>n()</script>", "名無し&lt;script>n()&lt;/script>"},
    // Case, split and nested forms.
    {"<SCRIPT>alert(3)</SCRIPT >", "&lt;SCRIPT>alert(3)&lt;/SCRIPT >"},
    {"<scr<script>ipt>alert(4)</script>", "&lt;scr&lt;script>ipt>alert(4)&lt;/script>"},
    {"<x title=\"<b>\">", "&lt;x title=\"<b>\">"},
    {"<b onclick=\"<script>\">", "<b>"},
    {"<!--<script>-->", "&lt;!--&lt;script>-->"},
    {"</b onclick=alert(5)>", "&lt;/b onclick=alert(5)>"},
    {"</br>", "&lt;/br>"},
    // Script addresses, however written.
    {"<a href=\" javascript:alert(6)\" target=\"_blank\">x</a>", "<a target=\"_blank\">x</a>"},
    {"<a href=\"&#106;avascript:alert(7)\">x</a>", "<a>x</a>"},
    {"<a href=\"&#x6A;avascript:alert(7)\">x</a>", "<a>x</a>"},
    {"<A HREF=JaVaScRiPt:alert(8)>x</A>", "<A>x</A>"},
    {"<a href=\"vbscript:msgbox(9)\">x</a>", "<a>x</a>"},
    {"<a href=\"data:text/html,<script>alert(10)</script>\">x</a>", "<a>x</a>"},
    {"<a href='#' onclick='alert(11)'>x</a>", "<a href='#'>x</a>"},
    {"<a href=\"#top\"onmouseover=\"alert(12)\">x</a>", "<a href=\"#top\">x</a>"},
    {"<a/href=\"#top\"/onmouseover=\"alert(13)\">x</a>", "<a href=\"#top\">x</a>"},
    {"<font color=\"red\" size=\"+1\" style=\"position:fixed\">x</font>", "<font color=\"red\" size=\"+1\">x</font>"},
    {"<font color=\"red;background:url(javascript:x)\">x</font>", "<font>x</font>"},
    {"<br onmouseover=alert(14)>", "<br>"},
    // Tags the BBS never writes.
    {"<iframe src=\"//evil/\"></iframe>", "&lt;iframe src=\"//evil/\">&lt;/iframe>"},
    {"<svg onload=alert(15)>", "&lt;svg onload=alert(15)>"},
    {"<style>*{display:none}</style>", "&lt;style>*{display:none}&lt;/style>"},
    {"<meta http-equiv=refresh content=0>", "&lt;meta http-equiv=refresh content=0>"},
    {"<base href=\"//evil/\">", "&lt;base href=\"//evil/\">"},
    {"<form><input autofocus onfocus=alert(16)>", "&lt;form>&lt;input autofocus onfocus=alert(16)>"},
    {"<math><object><embed><link><frame>", "&lt;math>&lt;object>&lt;embed>&lt;link>&lt;frame>"},
    {"<span onmouseover=alert(17)>", "&lt;span onmouseover=alert(17)>"},
    {"</div></span>", "&lt;/div>&lt;/span>"},
    // A tag left open at the field's end would take in the page's own markup after it.
    {"x<b", "x&lt;b"},
    {"<font color=\"red", "&lt;font color=\"red"},
    {"<br ", "&lt;br "},
    {"<a href=", "&lt;a href="},
    // A Shift_JIS lead byte never hides the '<' after it.
    {"\x82<script>", "\x82&lt;script>"},
    {"\x82<b>x", "\x82<b>x"},
    // Text, and the BBS's own tags, stay as they are.
    {"a < b &lt; c", "a &lt; b &lt; c"},
    {"<br><hr><br/><BR><b>x</b>", "<br><hr><br/><BR><b>x</b>"},
    {"<font color=#FF0000>赤</font>", "<font color=#FF0000>赤</font>"},
    {"<a href=\"../test/read.cgi/x/1/\" target=\"_blank\">read.cgi</a>",
     "<a href=\"../test/read.cgi/x/1/\" target=\"_blank\">read.cgi</a>"},
};

TEST(MarkupFilter, HostileFragmentsInEveryFieldBecomeText) {
  for (const Case& c : kFragments) {
    const std::string w = c.written, s = c.shown;
    // The fragment as name, mail, date and body; no "ID:" in any, so the post has none.
    const std::string line = w + "<>" + w + "<>" + w + "<> " + w + " <>";
    const DatPost post = SplitDatLine(line);
    std::string out;
    AppendPostPieces(out, 1, post, BuildBodyPiece(1, post.body, "f"));
    SCOPED_TRACE(w);
    if (s.find("b>") == std::string::npos) {  // a name's <b> and </b> become the trip's span
      EXPECT_NE(out.find("<span class=\"na\" id=\"name1\">" + s + "</span>["), std::string::npos) << out;
    }
    EXPECT_NE(out.find("[<span id=\"mail1\">" + s + "</span>]"), std::string::npos) << out;
    EXPECT_NE(out.find("<span id=\"date1\"> 投函日：" + s + " </span>"), std::string::npos) << out;
    EXPECT_NE(out.find("<div class=\"bo\" id=\"bo1\">" + s + "</div>\r\n"), std::string::npos) << out;
  }
}

// A kept image or link address is made of address characters only: nothing in it can end
// its quoted value or the tag (link-making leaves it as written; see addresses_in_tags_test).
TEST(MarkupFilter, WebAddressesInTagsKeepOnlyAddressCharacters) {
  const Case cases[] = {
      {"<img src=\"http://example.com/i.gif\" onmouseover=\"alert(1)\">", "<img src=\"http://example.com/i.gif\">"},
      {"<IMG SRC=\"HTTPS://example.com/i.gif\"/onerror=alert(2)>", "<IMG SRC=\"HTTPS://example.com/i.gif\">"},
      {"<img src=\"//example.com/i.gif\">", "<img>"},
      {"<a href=\"http://example.com/ <script>alert(3)</script>\">x</a>", "<a>x</a>"},
      {"<a href=\"http://example.com/\"\">x</a>", "<a href=\"http://example.com/\">x</a>"},
      {"<a href=\"http://example.com/a(b)c?d=e&amp;f\" target=_blank>x</a>",
       "<a href=\"http://example.com/a(b)c?d=e&amp;f\" target=_blank>x</a>"},
      {"<a href=\"http://例.jp/\">x</a>", "<a>x</a>"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendFilteredMarkup(out, c.written);
    EXPECT_EQ(out, c.shown) << c.written;
  }
}

TrackedThreadHeader Header(const std::string& title, const std::string& board, const std::string& url) {
  TrackedThreadHeader h;
  h.thread_url = url;
  h.title = title;
  h.board_name = board;
  h.folder = "f";
  return h;
}

// The title reaches <title> and the information box, the board name the information box,
// and the thread's address two href values: as text.
TEST(MarkupFilter, TitleBoardNameAndAddressOfThePageAreText) {
  const std::string page =
      BuildThreadPage(Header("危ないスレ<script>t()</script>&amp;", "<img src=x onerror=alert(1)>板",
                             "http://host.example/test/read.cgi/b/123/\"onmouseover=\"alert(2)"),
                      "", PAGE_BE, platform::LocalTime{2009, 1, 5, 9, 5, 0, 0});
  EXPECT_NE(page.find("<title>危ないスレ&lt;script>t()&lt;/script>&amp;" + TemplateText(2)), std::string::npos);
  EXPECT_NE(page.find("target=\"_blank\">&lt;img src=x onerror=alert(1)>板</a>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"http://host.example/test/read.cgi/b/123/&quot;onmouseover=&quot;alert(2)\""),
            std::string::npos);
  EXPECT_EQ(page.find("<script>t()"), std::string::npos);

  // An address that is no web address links nowhere.
  const std::string script = BuildThreadPage(Header("t", "b", "javascript:alert(3)//test/read.cgi/b/1/"), "", PAGE_BE,
                                             platform::LocalTime{2009, 1, 5, 9, 5, 0, 0});
  EXPECT_EQ(script.find("javascript:alert(3)"), std::string::npos);
  EXPECT_NE(script.find("<a href=\"\" target=\"_blank\">b</a>/<a href=\"\" target=\"_blank\">このスレを開く</a>"),
            std::string::npos);
}

}  // namespace
}  // namespace pio
