#include "patrol/linkify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maint/maint_jobs.h"
#include "patrol_fixture.h"
#include "platform/fs.h"
#include "store/settings.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"
#include "ui/ui.h"

namespace pio {
namespace {

// Image and archive bodies hold NUL bytes, as real ones do.
std::string BinaryFile(std::size_t size, char fill) {
  std::string data(size, fill);
  data[1] = '\0';
  return data;
}

std::string ImageLink(const std::string& full, const std::string& name, const std::string& written) {
  return "<a href=\"\" onMouseover=\"javascript:i_vier('<b','" + full + "','" + name +
         "');\" onMouseout=\"javascript:ivclose('<b');\" onClick=\"javascript:i_menu('" + full + "','" + name +
         "'); return false\">" + written + "</a>";
}

std::string ArchiveLink(const std::string& name, const std::string& written) {
  return "<a href=\"img/" + name +
         "\" target=\"_blank\" onMouseOver=\"javascript:url_tip(1,5);\" onMouseout=\"javascript:url_tip(2,0);\">" +
         written + "</a>";
}

std::string PlainLink(const std::string& full, int outcome, const std::string& written) {
  return "<a href=\"" + full + "\" target=\"_blank\" onMouseOver=\"javascript:url_tip(1," + std::to_string(outcome) +
         ");\" onMouseout=\"javascript:url_tip(2,1);\">" + written + "</a>";
}

std::string Div(const std::string& inner) { return "<div class=\"bo\" id=\"bo12\">" + inner + "</div>"; }

class LinkifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EXPECT_TRUE(platform::MakeDirectory("Save"));
    EXPECT_TRUE(platform::MakeDirectory("Save\\t"));
    EXPECT_TRUE(platform::MakeDirectory("Save\\t\\img"));
    EXPECT_TRUE(platform::MakeDirectory("Cache"));
    ReplaceSettings(NewSettingsBlock());
    UpdateNgList();  // no NG\ folder: filtering off
  }
  void TearDown() override {
    ReplaceSettings(NewSettingsBlock());
    LoadNgList();
  }

  // "127.0.0.1:PORT" and the address as posters write it
  std::string Host() const { return bbs.BaseUrl().substr(7); }
  std::string Img(const std::string& name) { return Host() + "/" + name; }

  std::string Linkify(const std::string& body, int post = 12) {
    std::string text = body;
    LinkifyBody(text, post, "t");
    return text;
  }

  test::ScratchDir scratch;
  test::FakeBbs bbs;
};

// The address sits in a quoted script argument inside an attribute, which the browser decodes
// before the script runs: a reference there that stands for a quote, a backslash or a line end
// is written with its "&" as "&amp;", so it stays text; other references and plain addresses
// are written as they came.
TEST_F(LinkifyTest, ReferencesThatWouldEndTheScriptArgumentStayText) {
  struct Case {
    std::string tail, argument_tail;
  } cases[] = {
      {"q&#39;);alert(1);//.jpg", "q&amp;#39;);alert(1);//.jpg"},
      {"q&#x27;);x();//.jpg", "q&amp;#x27;);x();//.jpg"},
      {"q&apos;);x();//.jpg", "q&amp;apos;);x();//.jpg"},
      {"q&bsol;&NewLine;x.jpg", "q&amp;bsol;&amp;NewLine;x.jpg"},
      {"p?a=1&amp;b=2.jpg", "p?a=1&amp;b=2.jpg"},  // the usual escaped query: unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    // A hostile server serves a picture there (the request ends before "#" or "?").
    bbs.SetBody("/" + c.tail.substr(0, c.tail.find_first_of("#?")), BinaryFile(64, 'q'), "image/jpeg");
    const std::string full = "http://" + Img(c.tail);
    const std::string argument = "http://" + Img(c.argument_tail);
    EXPECT_EQ(Linkify(Div(full)), Div(ImageLink(argument, "0012_1.jpg", full)));
    platform::DeleteFile("Save\\t\\img\\0012_1.jpg");
  }
}

TEST_F(LinkifyTest, ShortFormImageIsSavedAndLinkedWithTheTextUnchanged) {
  std::string jpg = BinaryFile(300, 'j');
  bbs.SetBody("/a.JPG", jpg, "image/jpeg");
  std::string written = "ttp://" + Img("a.JPG");
  std::string full = "http://" + Img("a.JPG");

  EXPECT_EQ(Linkify(Div(" look " + written + " <br> ")),
            Div(" look " + ImageLink(full, "0012_1.JPG", written) + " <br> "));
  EXPECT_EQ(test::ReadNative("Save/t/img/0012_1.JPG"), jpg);
  EXPECT_EQ(bbs.RequestCount("/a.JPG"), 1u);
}

TEST_F(LinkifyTest, EachWrittenStartBecomesAFullAddress) {
  struct Case {
    std::string written;
  } cases[] = {{"http://"}, {"ttp://"}, {"tp://"}};
  for (const auto& c : cases) {
    std::string written = c.written + Host() + "/page.html";
    EXPECT_EQ(Linkify(written), PlainLink("http://" + Host() + "/page.html", 1, written)) << c.written;
  }
  // Nothing of an address start gives no link at all.
  EXPECT_EQ(Linkify(Div("p://x h t t p://y")), Div("p://x h t t p://y"));
}

TEST_F(LinkifyTest, AddressesWithoutASavedTypeAreLinkedWithoutARequest) {
  const char* paths[] = {"/dir/", "/dir/file", "/a.txt", "/a.jpg?size=1", "/x.jpeg/", "/longname.html"};
  for (const char* path : paths) {
    bbs.SetBody(path, BinaryFile(10, 'x'));
    std::string written = "http://" + Host() + path;
    EXPECT_EQ(Linkify(Div(written)), Div(PlainLink(written, 1, written))) << path;
  }
  EXPECT_EQ(bbs.RequestCount(), 0u);
}

TEST_F(LinkifyTest, CountsImagesAndGivesArchivesTheCurrentNumber) {
  std::string zip = BinaryFile(50, 'z'), png = BinaryFile(60, 'p'), gif = BinaryFile(70, 'g');
  bbs.SetBody("/p.zip", zip);
  bbs.SetBody("/b.png", png);
  bbs.SetBody("/c.gif", gif);
  std::string z = "http://" + Img("p.zip"), b = "http://" + Img("b.png"), c = "http://" + Img("c.gif");

  EXPECT_EQ(
      Linkify(Div(z + " " + b + "<br>" + c)),
      Div(ArchiveLink("0012_0.zip", z) + " " + ImageLink(b, "0012_1.png", b) + "<br>" + ImageLink(c, "0012_2.gif", c)));
  EXPECT_EQ(test::ReadNative("Save/t/img/0012_0.zip"), zip);
  EXPECT_EQ(test::ReadNative("Save/t/img/0012_1.png"), png);
  EXPECT_EQ(test::ReadNative("Save/t/img/0012_2.gif"), gif);
  // The counter starts again for the next post.
  EXPECT_EQ(Linkify(b, 7), ImageLink(b, "0007_1.png", b));
}

// Every saved type in any case: six are images (".lzh" among them) and raise the counter,
// ".zip" is an archive, which takes no number and is never held against the NG list.
TEST_F(LinkifyTest, EverySavedTypeIsRecognisedWhateverItsCase) {
  std::string zip = BinaryFile(500, 'z');
  test::WriteNative("NG/same_size_as_the_zip", std::string(500, 'n'));
  UpdateNgList();
  struct Case {
    std::string path;
    bool image;
  } cases[] = {
      {"/a.JPEG", true}, {"/b.Bmp", true}, {"/c.gif", true},  {"/d.pNg", true},
      {"/e.LZH", true},  {"/f.jpg", true}, {"/g.Zip", false},
  };
  std::string body, want;
  int counter = 0;
  for (const Case& c : cases) {
    bbs.SetBody(c.path, c.image ? BinaryFile(100 + counter, 'i') : zip);
    std::string url = "http://" + Img(c.path.substr(1));
    std::string extension = c.path.substr(c.path.find('.'));
    body += url + " ";
    if (c.image) want += ImageLink(url, "0012_" + std::to_string(++counter) + extension, url) + " ";
    else want += ArchiveLink("0012_" + std::to_string(counter) + extension, url) + " ";
  }
  EXPECT_EQ(Linkify(body), want);
  EXPECT_EQ(test::ReadNative("Save/t/img/0012_6.Zip"), zip);
  EXPECT_EQ(test::ReadNative("Save/t/img/0012_5.LZH"), BinaryFile(104, 'i'));
}

TEST_F(LinkifyTest, SeveralArchivesInOnePostEachKeepTheirOwnFile) {
  std::string one = BinaryFile(10, '1'), two = BinaryFile(20, '2'), three = BinaryFile(30, '3');
  bbs.SetBody("/one.zip", one);
  bbs.SetBody("/two.ZIP", two);
  bbs.SetBody("/c.jpg", BinaryFile(40, 'c'));
  bbs.SetBody("/three.zip", three);
  std::string a = "http://" + Img("one.zip"), b = "http://" + Img("two.ZIP"), c = "http://" + Img("c.jpg"),
              d = "http://" + Img("three.zip");

  // Images keep their numbers; an archive moves on only past names this post already gave.
  EXPECT_EQ(Linkify(a + " " + b + " " + c + " " + d),
            ArchiveLink("0012_0.zip", a) + " " + ArchiveLink("0012_1.ZIP", b) + " " + ImageLink(c, "0012_1.jpg", c) +
                " " + ArchiveLink("0012_2.zip", d));
  EXPECT_EQ(test::ReadNative("Save/t/img/0012_0.zip"), one);
  EXPECT_EQ(test::ReadNative("Save/t/img/0012_1.ZIP"), two);
  EXPECT_EQ(test::ReadNative("Save/t/img/0012_2.zip"), three);
}

TEST_F(LinkifyTest, TextAnswersAndFailedDownloadsGiveOutcome3AndNoFile) {
  bbs.SetBody("/err.jpg", "<html><body>404 Not Found</body></html>", "text/html", 404);
  bbs.SetBody("/moved.png", "<html>moved</html>", "text/html", 200);
  bbs.SetBody("/text.zip", "PK but only text", "application/zip");
  bbs.SetBody("/ok.gif", BinaryFile(30, 'o'));
  // Error answers whose bodies hold NUL bytes as a picture does: only a 200 is the file.
  bbs.SetBody("/gone.jpg", BinaryFile(40, 'g'), "image/jpeg", 404);
  bbs.SetBody("/part.jpg", BinaryFile(40, 'p'), "image/jpeg", 206);
  std::string err = "http://" + Img("err.jpg"), moved = "http://" + Img("moved.png"),
              text = "http://" + Img("text.zip"), ok = "http://" + Img("ok.gif"), gone = "http://" + Img("gone.jpg"),
              part = "http://" + Img("part.jpg");
  // Nothing listens on port 1 of the loopback address.
  std::string dead = "http://127.0.0.1:1/a.jpg";

  EXPECT_EQ(Linkify(err + " " + moved + " " + text + " " + dead + " " + gone + " " + part + " " + ok),
            PlainLink(err, 3, err) + " " + PlainLink(moved, 3, moved) + " " + PlainLink(text, 3, text) + " " +
                PlainLink(dead, 3, dead) + " " + PlainLink(gone, 3, gone) + " " + PlainLink(part, 3, part) + " " +
                ImageLink(ok, "0012_1.gif", ok));
  EXPECT_FALSE(test::ExistsNative("Save/t/img/0012_0.zip"));
  EXPECT_EQ(platform::ListDirectory("Save\\t\\img").size(), 1u);
}

TEST_F(LinkifyTest, AnImageOfAnNgSizeUsesANumberButIsNotSaved) {
  std::string shock = BinaryFile(1234, 's');
  test::WriteNative("NG/shock.jpg", shock);
  UpdateNgList();
  bbs.SetBody("/copy.jpg", shock);
  bbs.SetBody("/fine.jpg", BinaryFile(1235, 'f'));
  std::string copy = "http://" + Img("copy.jpg"), fine = "http://" + Img("fine.jpg");

  EXPECT_EQ(Linkify(copy + " " + fine), PlainLink(copy, 2, copy) + " " + ImageLink(fine, "0012_2.jpg", fine));
  EXPECT_FALSE(test::ExistsNative("Save/t/img/0012_1.jpg"));
  EXPECT_TRUE(test::ExistsNative("Save/t/img/0012_2.jpg"));
}

TEST_F(LinkifyTest, AddressEndsAtTheFirstNonAddressByteAndAtTheEndOfTheBody) {
  bbs.SetBody("/a.jpg", BinaryFile(20, 'a'));
  bbs.SetBody("/b.png", BinaryFile(20, 'b'));
  std::string a = "http://" + Img("a.jpg"), b = "http://" + Img("b.png");

  // "の画像" directly after the address; the second address is the body's last byte.
  EXPECT_EQ(Linkify(" " + a + "の画像 " + b),
            " " + ImageLink(a, "0012_1.jpg", a) + "の画像 " + ImageLink(b, "0012_2.png", b));
  EXPECT_EQ(bbs.RequestCount("/a.jpg"), 1u);
  EXPECT_EQ(bbs.RequestCount("/b.png"), 1u);
  // Quotes, angle brackets and spaces end an address too, so they never reach a link.
  std::string page = "http://" + Host() + "/x\"y'z";
  EXPECT_EQ(Linkify(page), PlainLink("http://" + Host() + "/x", 1, "http://" + Host() + "/x") + "\"y'z");
}

// The second byte of a double-byte character can look like "h" or "t" ("ド" is 0x83 0x68,
// "Ｕ" is 0x82 0x74): no address starts there, so no character is split and no text the
// poster never wrote is linked.
TEST_F(LinkifyTest, AnAddressNeverStartsInsideADoubleByteCharacter) {
  struct Case {
    std::string body, linked;
  } cases[] = {
      {"ダウンロードttp://example.com/x", "ダウンロード" + PlainLink("http://example.com/x", 1, "ttp://example.com/x")},
      {"Ｕtp://example.com/y", "Ｕ" + PlainLink("http://example.com/y", 1, "tp://example.com/y")},
      // The character that closes an address is skipped whole as well.
      {"http://a.com/ドttp://b.com/",
       PlainLink("http://a.com/", 1, "http://a.com/") + "ド" + PlainLink("http://b.com/", 1, "ttp://b.com/")},
      // Half-width katakana are single bytes: the address right after one is found.
      {"ｱhttp://c.com/", "ｱ" + PlainLink("http://c.com/", 1, "http://c.com/")},
      {"ドド", "ドド"},
      {"ド<br>ドttp://d.com/", "ド<br>ド" + PlainLink("http://d.com/", 1, "ttp://d.com/")},
      {"ｱドttp://e.com/ ﾄﾞhttp://f.com/",
       "ｱド" + PlainLink("http://e.com/", 1, "ttp://e.com/") + " ﾄﾞ" + PlainLink("http://f.com/", 1, "http://f.com/")},
  };
  for (const Case& c : cases) EXPECT_EQ(Linkify(c.body), c.linked) << c.body;
}

// Only the text between tags is linked, with tags, comments and declarations read as a
// browser reads them: a link written into a tag would close its attribute value and turn the
// rest of the address into attributes of that tag.
TEST_F(LinkifyTest, AddressesInsideTagsAndCommentsStayAsWritten) {
  const std::string a = "http://a.example/onmouseover=alert(1)//", b = "http://b.example/x";
  const std::string linked_b = PlainLink(b, 1, b);
  struct Case {
    std::string body, linked;
  } cases[] = {
      {"<a href=\"" + a + "\">" + b + "</a>", "<a href=\"" + a + "\">" + linked_b + "</a>"},
      {"<img src='" + a + "'>" + b, "<img src='" + a + "'>" + linked_b},
      {"<a href=" + a + ">t</a>" + b, "<a href=" + a + ">t</a>" + linked_b},
      // A quoted value runs past '>'; '/' between attributes separates them.
      {"<a title=\"x>" + a + "\">t</a>" + b, "<a title=\"x>" + a + "\">t</a>" + linked_b},
      {"<a/href=" + a + "/>t</a>" + b, "<a/href=" + a + "/>t</a>" + linked_b},
      // The reference link the conversion writes holds "<b" in a quoted value.
      {"<a onmouseOver=\"javascript:s_res('<b','1');\" href=\"#r1\">&gt;&gt;1</a> " + b,
       "<a onmouseOver=\"javascript:s_res('<b','1');\" href=\"#r1\">&gt;&gt;1</a> " + linked_b},
      // Comments and declarations, "</" before no letter included; "<!-->" ends at once.
      {"<!-- " + a + " -->" + b, "<!-- " + a + " -->" + linked_b},
      {"<!-->" + b, "<!-->" + linked_b},
      {"<!x " + a + ">" + b, "<!x " + a + ">" + linked_b},
      {"</ " + a + ">" + b, "</ " + a + ">" + linked_b},
      // A '<' that starts no tag is text; a tag left open runs to the end.
      {"1 < " + b, "1 < " + linked_b},
      {b + "<b>" + b + "</b>", linked_b + "<b>" + linked_b + "</b>"},
      {"<img src=\"" + a + " " + b, "<img src=\"" + a + " " + b},
      {"<b " + b, "<b " + b},
  };
  for (const Case& c : cases) EXPECT_EQ(Linkify(Div(c.body)), Div(c.linked)) << c.body;
  EXPECT_EQ(bbs.RequestCount(), 0u);
}

TEST_F(LinkifyTest, LongPostsMoveBar1033AndDownloadsShowImg) {
  test::WindowModel window;
  bbs.SetBody("/a.jpg", BinaryFile(20, 'a'));
  std::string body = std::string(250, 'x') + " http://" + Img("a.jpg");
  Linkify(body);
  Linkify("short http://" + Img("page"));

  EXPECT_EQ(window.Range(ui::Slot::Show, 1033), std::make_pair(0, static_cast<int>(body.size())));
  // Only the long post moves the bar: to 0, to the address's end, back to 0.
  EXPECT_EQ(window.Positions(ui::Slot::Show, 1033), (std::vector<int>{0, static_cast<int>(body.size()), 0}));
  EXPECT_EQ(window.History(ui::Slot::Show, 1013), (std::vector<std::string>{"Img", ""}));
}

}  // namespace
}  // namespace pio
