// Addresses that stand inside a tag the markup filter keeps, taken through the whole
// conversion (filter, references, address links, page writer) and read back as a browser
// reads the page. Link-making once put a link into such an attribute value: the quote of the
// link it wrote closed the value, and the rest of the address became attributes of the outer
// tag, so these posts ran script on load, on hover and on click, or covered the page.
#include <gtest/gtest.h>

#include <string>

#include "maint/maint_jobs.h"
#include "patrol/convert.h"
#include "patrol/thread_page.h"
#include "platform/clock.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"
#include "support/post_markup_check.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The tags of a post body (its div left out) as "name attribute=value ..." and "/name", in
// order, joined by " | ".
std::string TagsOf(std::string_view body) {
  const test::ReadMarkup read = test::ReadTags(body);
  if (!read.error.empty()) return read.error;
  std::string out;
  for (std::size_t i = 1; i + 1 < read.tags.size(); ++i) {
    const test::ReadTag& tag = read.tags[i];
    if (!out.empty()) out += " | ";
    out += (tag.end ? "/" : "") + tag.name;
    for (const test::ReadAttribute& a : tag.attributes) out += " " + a.name + "=" + a.value;
  }
  return out;
}

struct Vector {
  const char* body;  // as the server sent it; "@" stands for the fake BBS's host and port
  std::string tags;  // the body's tags as the browser reads the saved page
  int fetches;       // requests the conversion made for this post
};

const std::string kUrlTip = " target=_blank onmouseover=javascript:url_tip(1,1); onmouseout=javascript:url_tip(2,1);";

const Vector kVectors[] = {
    // Ran on load.
    {"<img src=\"http://@/onerror=alert(1)//\">", "img src=http://@/onerror=alert(1)//", 0},
    {"<img src='http://@/onerror=alert(3)//.jpg'>", "img src=http://@/onerror=alert(3)//.jpg", 0},  // served
    {"<a href=\"#http://@/autofocus/onfocus=alert(6)//\">t</a>", "a href=#http://@/autofocus/onfocus=alert(6)// | /a",
     0},
    // Ran on hover.
    {"<a href=\"http://@/onmouseover=alert(2)//\">t</a>", "a href=http://@/onmouseover=alert(2)// | /a", 0},
    {"<a href='http://@/onmouseover=alert(2)//'>t</a>", "a href=http://@/onmouseover=alert(2)// | /a", 0},
    {"<a href='../tp://@/onmouseover=alert(4)//.gif'>t</a>", "a href=../tp://@/onmouseover=alert(4)//.gif | /a",
     0},  // served
    // Ran on click.
    {"<a href=\"http://@/onclick=alert(5)//\">t</a>", "a href=http://@/onclick=alert(5)// | /a", 0},
    // Covered the page.
    {"<a href=\"http://@/style=position:fixed;width:9999px//\">t</a>",
     "a href=http://@/style=position:fixed;width:9999px// | /a", 0},
    // The same family unquoted, with the short starts, two addresses in one value, and in a
    // link the reference rewriting leaves as it is.
    {"<a href=http://@/onmouseover=alert(7)//>t</a>", "a href=http://@/onmouseover=alert(7)// | /a", 0},
    {"<a href=\"#ttp://@/onmouseover=alert(8)//tp://@/onclick=alert(9)//\" target=\"_blank\">t</a>",
     "a href=#ttp://@/onmouseover=alert(8)//tp://@/onclick=alert(9)// target=_blank | /a", 0},
    {"<a href=\"../test/read.cgi/b/1/http://@/onmouseover=alert(10)//\" target=\"_blank\">t</a>",
     "a href=../test/read.cgi/b/1/http://@/onmouseover=alert(10)// target=_blank | /a", 0},
    {"<img src=\"https://@/x/http://@/onload=alert(11)//.png\">", "img src=https://@/x/http://@/onload=alert(11)//.png",
     0},
    // A dropped attribute's address is gone with it; the kept one stays as written.
    {"<img src=\"http://@/i.gif\" title=\"http://@/onerror=alert(12)//\">", "img src=http://@/i.gif", 0},
    // Addresses in the text between tags are still linked, right up to the tags.
    {"<b>ttp://@/onmouseover=alert(13)//</b>", "b | a href=http://@/onmouseover=alert(13)//" + kUrlTip + " | /a | /b",
     0},
    // (The last post, 15: its picture is saved as 0015_1.jpg.)
    {"<img src=\"http://@/p.jpg\">http://@/p.jpg<br>",
     "img src=http://@/p.jpg | a href= onmouseover=javascript:i_vier('<b','http://@/p.jpg','0015_1.jpg'); "
     "onmouseout=javascript:ivclose('<b'); onclick=javascript:i_menu('http://@/p.jpg','0015_1.jpg'); return false | "
     "/a | br",
     1},
};

TEST(AddressesInTags, NeverBecomeMarkupThroughTheWholeConversion) {
  test::ScratchDir scratch;
  test::FakeBbs bbs;
  CreateDataFolders();
  ReplaceSettings(NewSettingsBlock());
  UpdateNgList();
  std::string picture(64, 'p');
  picture[1] = '\0';
  // Pictures where two of the addresses inside tags point, and one in the text.
  for (const char* path : {"/onerror=alert(3)//.jpg", "/onmouseover=alert(4)//.gif", "/p.jpg"})
    bbs.SetBody(path, picture, "image/jpeg");
  const std::string host = bbs.BaseUrl().substr(7);

  // One post a vector, the vector in its name and mail as well.
  std::string dat;
  for (const Vector& v : kVectors) {
    const std::string sent = Replaced(v.body, "@", host);
    dat += sent + "<>" + sent + "<>2009/01/05(月) 07:00:00 ID:Vector01<> " + sent + " <>" +
           (dat.empty() ? "ベクタ" : "") + "\n";
  }
  TrackedThreadRecord record;
  record.header.thread_url = "http://host.example/test/read.cgi/b/1231231230/";
  record.header.title = "ベクタ";
  record.header.folder = "f";
  const ConvertResult r = ConvertNewPosts(dat, record, platform::TickCount());
  ASSERT_EQ(r.res_count, static_cast<int>(std::size(kVectors)));
  record.header.res_count = static_cast<std::uint16_t>(r.res_count);
  const std::string page = BuildThreadPage(record.header, record.body, PAGE_BE, platform::LocalTime{});
  const std::string_view posts = test::PostsOfPage(page);
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(test::LiveMarkupIn(posts), "");

  std::size_t fetches = 0;
  for (std::size_t i = 0; i < std::size(kVectors); ++i) {
    const Vector& v = kVectors[i];
    SCOPED_TRACE(v.body);
    const std::string div = "<div class=\"bo\" id=\"bo" + std::to_string(i + 1) + "\">";
    const std::size_t begin = posts.find(div);
    ASSERT_NE(begin, std::string_view::npos);
    const std::size_t end = posts.find("</div>\r\n", begin);
    ASSERT_NE(end, std::string_view::npos);
    const std::string body = Replaced(std::string(posts.substr(begin, end + 6 - begin)), host, "@");
    EXPECT_EQ(TagsOf(body), v.tags);
    fetches += static_cast<std::size_t>(v.fetches);
  }
  // Nothing was fetched for an address inside a tag: only the picture in the text came.
  EXPECT_EQ(bbs.RequestCount(), fetches);
  EXPECT_EQ(test::NamesIn("Save/f/img"), (std::set<std::string>{"0015_1.jpg"}));
}

}  // namespace
}  // namespace pio
