// Thread pages written by the program itself (dat served by the fake BBS, downloaded, converted,
// linked images saved, page written), each showing one thing of the viewer script.
//
// In the test run they are written into a scratch folder and checked where the page writer,
// the conversion and the template must agree. With PIO_FIXTURE_OUT set to a folder, the same
// pages are left in <folder>/Save/<fixture>/index.html for the browser suite
// (tests/browser/run.sh).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "maint/maint_jobs.h"
#include "net/http.h"
#include "patrol/convert.h"
#include "patrol/resync.h"
#include "patrol/thread_page.h"
#include "platform/clock.h"
#include "store/records.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"
#include "support/post_markup_check.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

struct Post {
  std::string name = "名無しさん";
  std::string mail;
  std::string id;  // empty: the board shows no IDs
  std::string body;
};

struct Fixture {
  std::string folder;
  std::string title;
  std::vector<Post> posts;
};

// The BBS's own link to post(s) `target` of a body.
std::string Ref(const std::string& target) {
  return "<a href=\"../test/read.cgi/news/1230000000/" + target + "\" target=\"_blank\">&gt;&gt;" + target + "</a>";
}

std::string DatOf(const Fixture& f) {
  std::string dat;
  for (std::size_t i = 0; i < f.posts.size(); ++i) {
    const Post& p = f.posts[i];
    std::string date = "2009/01/05(月) 09:" + std::to_string(10 + i % 50) + ":00";
    if (!p.id.empty()) date += " ID:" + p.id;
    dat += p.name + "<>" + p.mail + "<>" + date + "<> " + p.body + " <>" + (i == 0 ? f.title : "") + "\n";
  }
  return dat;
}

Post WithId(const std::string& id, const std::string& body) {
  Post p;
  p.id = id;
  p.body = body;
  return p;
}

// Back-references and post-number colours: post 1 is anchored by 4 posts, post 2 by 3,
// post 3 by one post that anchors it twice; a range, a future anchor, a range past the end.
Fixture Refs() {
  Fixture f{"refs", "安価のテスト", {}};
  f.posts = {WithId("Ref00001", "スレ立て"),
             WithId("Ref00002", Ref("1") + " おはよう"),
             WithId("Ref00003", Ref("1") + "<br>" + Ref("2") + " 二行目"),
             WithId("Ref00004", Ref("1") + " " + Ref("2")),
             WithId("Ref00005", Ref("1") + " " + Ref("2") + " " + Ref("3") + " " + Ref("3") + " 二度目"),
             WithId("Ref00006", Ref("4-5") + " まとめて"),
             WithId("Ref00007", Ref("20") + " 未来へ"),
             WithId("Ref00008", Ref("9-12") + " はみ出し"),
             WithId("Ref00009", "九番"),
             WithId("Ref00010", "最後のレス")};
  return f;
}

// ID colours: one post (black), 2 and 5 posts (blue), 6 posts (red); a name with a trip.
Fixture Ids() {
  Fixture f{"ids", "IDのテスト", {}};
  const char* order[] = {"DDDDDDDD", "AAAAAAAA", "CCCCCCCC", "BBBBBBBB", "DDDDDDDD", "CCCCCCCC", "DDDDDDDD",
                         "CCCCCCCC", "BBBBBBBB", "DDDDDDDD", "CCCCCCCC", "DDDDDDDD", "CCCCCCCC", "DDDDDDDD"};
  for (const char* id : order) f.posts.push_back(WithId(id, std::string("書き込み ") + id));
  f.posts[1].name = "トリップ持ち </b>◆Trip/x.y <b>";
  f.posts[1].mail = "sage";
  f.posts[3].body = Ref("2") + " トリップさんへ";
  return f;
}

// A board without IDs.
Fixture NoIds() {
  Fixture f{"noid", "IDなしのテスト", {}};
  for (int i = 1; i <= 5; ++i) {
    Post p;
    p.mail = i == 2 ? "sage" : "";
    p.body = i == 1 ? std::string("一番") : Ref(std::to_string(i - 1)) + " 返事" + std::to_string(i);
    f.posts.push_back(p);
  }
  return f;
}

// Stored hiding rules (the browser suite fills the abn_ form): names "Alice", ID "RULEID01",
// body word "NGWORD". Post 1 is anchored by 2, 3, 4 and 6; the rules hide 2, 3, 4 (and 5, 7).
Fixture Rules() {
  Fixture f{"rules", "ユーザーあぼ～んのテスト", {}};
  f.posts = {WithId("Rules001", "一番"),        WithId("Rules002", Ref("1") + " アリス"),
             WithId("RULEID01", Ref("1")),      WithId("Rules004", "NGWORD " + Ref("1")),
             WithId("RULEID01", "ID二回目"),    WithId("Rules006", Ref("1") + " ボブ"),
             WithId("Rules007", "最後はアリス")};
  f.posts[1].name = "Alice";
  f.posts[5].name = "Bob";
  f.posts[6].name = "Alice";
  return f;
}

// Links: a saved image, a plain page (outcome 1), an NG image (2), a failed image (3), an archive.
Fixture Images(const test::FakeBbs& bbs) {
  Fixture f{"images", "画像のテスト", {}};
  std::string host = bbs.BaseUrl().substr(std::string("http://").size());
  f.posts = {WithId("Img00001", "画像です ttp://" + host + "/img/pic.bmp"),
             WithId("Img00002", "ページ " + bbs.Url("/page/")), WithId("Img00003", "NG画像 " + bbs.Url("/img/ng.bmp")),
             WithId("Img00004", "消えた画像 " + bbs.Url("/img/gone.jpg")),
             WithId("Img00005", "圧縮ファイル " + bbs.Url("/img/pack.zip"))};
  return f;
}

// Markup a hostile server or anyone on the path could put into a dat: scripts, event
// handlers, script addresses, frames and tags left open, in every field and in the title.
// Post 2 anchors post 1 and shares its ID, so its pop-ups copy post 1. Its addresses name a
// port of this machine that nothing serves and that browsers do not refuse to ask, so a request
// the markup made would reach the browser suite's request watch and nothing beyond the machine.
Fixture Hostile() {
  Fixture f{"hostile", "危ないスレ<script>t()</script>", {}};
  Post first = WithId(
      "<svg/onload=alert(20)>",
      "<script>document.title=\"pwned\"</script> <img src=x onerror=\"alert(1)\"> "
      "<a href=\"javascript:alert(2)\">js</a> <scr<script>ipt>alert(3)</script> "
      "<a href=\" javascript:alert(4)\">sp</a> <a href=\"&#106;avascript:alert(5)\">ent</a> "
      "<IMG SRC=x ONERROR=alert(6)> <iframe src=\"http://127.0.0.1:8/\"></iframe> "
      "<link rel=stylesheet href=\"http://127.0.0.1:8/s.css\"> <object data=\"http://127.0.0.1:8/o\"></object> "
      "<form action=\"http://127.0.0.1:8/\"><input autofocus onfocus=alert(7)></form> "
      "<base href=\"http://127.0.0.1:8/\"><meta http-equiv=refresh content=\"0;url=http://127.0.0.1:8/\"> "
      "<a href=\"#\" onclick=\"alert(8)\" onmouseover=\"alert(9)\">over</a> \x82<b onmouseover=alert(10)>sjis</b>");
  first.name = "名無し<script>n()</script>";
  first.mail = "<img src=x onerror=alert(11)>";
  Post second =
      WithId("<svg/onload=alert(20)>", Ref("1") + " <font color=\"red\" onmouseover=\"alert(12)\">赤</font> <b");
  second.name = "<font color=\"red";
  second.mail = "<a href=\"";
  f.posts = {first, second};
  return f;
}

// Addresses inside the BBS's own tags, written to make link-making put markup into the tag:
// once, their pages ran script at load, on hover and on click, or a post covered the page.
// One post each; the addresses name a port of this machine that nothing serves. The last
// post anchors them all, so its pop-up copies them.
Fixture AddressesInTags() {
  Fixture f{"addresses", "タグの中のアドレス", {}};
  const char* const vectors[] = {
      "<img src=\"http://@/onerror=alert(1)//\">",
      "<img src='http://@/onerror=alert(3)//.jpg'>",
      "<a href=\"#http://@/autofocus/onfocus=alert(6)//\">focus</a>",
      "<a href=\"http://@/onmouseover=alert(2)//\">over</a>",
      "<a href='http://@/onmouseover=alert(2)//'>over1</a>",
      "<a href='../tp://@/onmouseover=alert(4)//.gif'>over2</a>",
      "<a href=\"http://@/onclick=alert(5)//\">click</a>",
      "<a href=\"http://@/style=position:fixed;width:9999px//\">cover</a>",
      "<a href=http://@/onmouseover=alert(7)//>bare</a>",
      "<a href=\"#ttp://@/onmouseover=alert(8)//tp://@/onclick=alert(9)//\" target=\"_blank\">two</a>",
      "<a href=\"../test/read.cgi/b/1/http://@/onmouseover=alert(10)//\" target=\"_blank\">test</a>",
      "<b>ttp://@/onmouseover=alert(13)//</b>",
  };
  int n = 0;
  for (std::string v : vectors) {
    for (std::size_t at = v.find('@'); at != std::string::npos; at = v.find('@', at)) v.replace(at, 1, "127.0.0.1:8");
    f.posts.push_back(WithId("Addr" + std::to_string(1000 + ++n), v));
  }
  f.posts.push_back(WithId("AddrLast", Ref("1-" + std::to_string(n)) + " まとめ"));
  return f;
}

// `count` posts with IDs: each post anchors the one before (a chain to nest tips in), every
// tenth also post 1; 150 IDs.
Fixture Chain(const std::string& folder, const std::string& title, int count) {
  Fixture f{folder, title, {}};
  for (int n = 1; n <= count; ++n) {
    std::string id = "Big" + std::to_string(10000 + n % 150);
    std::string body = n == 1 ? std::string("千レスのスレ") : Ref(std::to_string(n - 1)) + " レス" + std::to_string(n);
    if (n % 10 == 0) body += "<br>" + Ref("1");
    f.posts.push_back(WithId(id, body));
  }
  return f;
}

// 1000 posts; a future anchor and a range past the end.
Fixture Big() {
  Fixture f = Chain("big", "千レスのテスト", 1000);
  f.posts[499].body += "<br>" + Ref("2000");
  f.posts[599].body += "<br>" + Ref("998-1005");
  return f;
}

// More posts than the script keeps back-references for (1001): a range that reaches past
// post 1001 counts up to it.
Fixture Over1001() {
  Fixture f = Chain("over1001", "千五レスのテスト", 1005);
  f.posts[997].body += "<br>" + Ref("999-1003");
  return f;
}

// A long thread, for the time the script takes at load.
Fixture Huge() { return Chain("huge", "一万レスのテスト", 10000); }

// A picture with NUL bytes in it, as any image file has: an uncompressed 24-bit BMP.
std::string Bitmap(int w, int h, int seed) {
  const int row = (w * 3 + 3) & ~3;
  const std::uint32_t size = 54 + static_cast<std::uint32_t>(row * h);
  std::string b(size, '\0');
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::size_t at = 54 + static_cast<std::size_t>(y * row + x * 3);
      b[at] = static_cast<char>(x * 255 / w);
      b[at + 1] = static_cast<char>((y * 255 / h + seed) & 0xFF);
      b[at + 2] = static_cast<char>(((x + y) * 4 + seed) & 0xFF);
    }
  }
  return b;
}

void ServeFiles(test::FakeBbs& bbs) {
  bbs.SetBody("/img/pic.bmp", Bitmap(120, 90, 0), "image/bmp");
  bbs.SetBody("/img/ng.bmp", Bitmap(40, 30, 99), "image/bmp");
  bbs.SetBody("/img/gone.jpg", "<html><body>404 Not Found</body></html>", "text/html", 404);
  bbs.SetBody("/img/pack.zip", std::string("PK\x03\x04", 4) + std::string(20, '\0'), "application/zip");
  bbs.SetBody("/page/", "<html><body>page</body></html>", "text/html");
  // The NG list holds the size of ng.bmp.
  std::filesystem::create_directories("NG");
  test::WriteNative("NG/ng_sample.bmp", Bitmap(40, 30, 7));
  UpdateNgList();
  LoadNgList();
}

// Downloads the fixture's dat from the fake BBS and writes its page the way the patrol does.
bool WritePage(test::FakeBbs& bbs, const Fixture& f, int key, TrackedThreadRecord* written = nullptr) {
  const std::string path = "/test/dat/" + std::to_string(key) + ".dat";
  bbs.SetBody(path, DatOf(f));
  std::string dat;
  if (!HttpFetch(bbs.Url(path), dat)) return false;
  TrackedThreadRecord record;
  TrackedThreadHeader& h = record.header;
  h.thread_url = bbs.Url("/test/read.cgi/news/" + std::to_string(key) + "/");
  h.dat_url = bbs.Url(path);
  h.title = f.title;
  h.board_name = "ニュース速報";
  h.folder = f.folder;
  ConvertResult r = ConvertNewPosts(dat, record, platform::TickCount());
  if (r.outcome != ConvertOutcome::Converted) return false;
  h.res_count = static_cast<std::uint16_t>(r.res_count);
  h.id_mode = r.id_seen ? IdMode::WithIds : IdMode::NoIds;
  WriteThreadPage(h, record.body, PAGE_BE);
  if (written) *written = record;
  return true;
}

// A thread whose post 3 the server removed after it was saved: posts 4 and 5 became 3 and 4,
// and a new post 5 anchors the server's post 3. The removed post shares its ID with post 2.
Fixture Resynced() {
  Fixture f{"resync", "消されたレスのテスト", {}};
  f.posts = {WithId("Rsy00001", "スレ立て"), WithId("RsyShare", "二番"), WithId("RsyShare", "消されたレス"),
             WithId("Rsy00004", "残ったレス"), WithId("Rsy00005", Ref("2") + " 五番")};
  return f;
}

// The page of Resynced(): the saved posts converted, then brought in line with the server's
// dat without post 3 and with one more post, as a visit does.
bool WriteResyncedPage(test::FakeBbs& bbs, int key) {
  Fixture f = Resynced();
  TrackedThreadRecord record;
  if (!WritePage(bbs, f, key, &record)) return false;
  const std::string saved = DatOf(f);
  f.posts.erase(f.posts.begin() + 2);
  f.posts.push_back(WithId("Rsy00006", Ref("3") + " 三番へ"));
  std::string now = DatOf(f);
  // The server's lines keep their dates: the removed post's line is gone, the others stay.
  std::string kept;
  for (std::size_t from = 0, n = 1; from < saved.size(); ++n) {
    const std::size_t lf = saved.find('\n', from);
    if (n != 3) kept += saved.substr(from, lf + 1 - from);
    from = lf + 1;
  }
  now = kept + now.substr(now.rfind('\n', now.size() - 2) + 1);
  Resync resync = ResyncSavedPosts(now, &saved, record, {});
  if (!resync.needed) return false;
  record.body = resync.body;
  record.header.res_count = static_cast<std::uint16_t>(resync.res_count);
  ConvertResult r = ConvertNewPosts(now, record, platform::TickCount());
  if (r.outcome != ConvertOutcome::Converted) return false;
  record.header.res_count = static_cast<std::uint16_t>(r.res_count);
  WriteThreadPage(record.header, record.body, PAGE_BE);
  return true;
}

void WriteAll(test::FakeBbs& bbs) {
  std::filesystem::create_directories("Save");
  std::filesystem::create_directories("Cache");
  ServeFiles(bbs);
  int key = 1230000000;
  for (const Fixture& f :
       {Refs(), Ids(), NoIds(), Rules(), Images(bbs), Big(), Over1001(), Huge(), Hostile(), AddressesInTags()}) {
    ASSERT_TRUE(WritePage(bbs, f, ++key)) << f.folder;
  }
  ASSERT_TRUE(WriteResyncedPage(bbs, ++key));
}

std::string Page(const std::string& folder) { return test::ReadNative("Save/" + folder + "/index.html"); }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(FixturePages, PagesCarryWhatTheViewerScriptReads) {
  test::ScratchDir scratch;
  test::FakeBbs bbs;
  WriteAll(bbs);

  std::string refs = Page("refs");
  EXPECT_TRUE(Has(refs, "<input type=\"hidden\" name=\"maxres\" value=\"10\">"));
  EXPECT_TRUE(Has(refs, "<input type=\"hidden\" id=\"beid\" value=\"1\">"));
  // The marker the script's back-reference count looks for, and the range form.
  EXPECT_TRUE(Has(refs, "onmouseOver=\"javascript:s_res('<b','3');\""));
  EXPECT_TRUE(Has(refs, "s_res('<b','9-12')"));
  for (const char* element :
       {"id=\"n10\"", "id=\"name10\"", "id=\"mail10\"", "id=\"date10\"", "id=\"ic10\"", "id=\"id10\"", "id=\"bo10\""}) {
    EXPECT_TRUE(Has(refs, element)) << element;
  }
  // The page is the template around the posts: script in the head, hiding form at the end.
  EXPECT_TRUE(Has(refs, "function start() {"));
  EXPECT_LT(refs.find("<form name=\"beid_\">"), refs.find("<form name=\"abn_\">"));

  std::string noid = Page("noid");
  EXPECT_TRUE(Has(noid, "<input type=\"hidden\" id=\"beid\" value=\"0\">"));
  EXPECT_FALSE(Has(noid, "id=\"ic1\""));

  std::string images = Page("images");
  EXPECT_TRUE(Has(images, "i_vier('<b','http://"));
  EXPECT_TRUE(test::ExistsNative("Save/images/img/0001_1.bmp"));
  EXPECT_FALSE(test::ExistsNative("Save/images/img/0003_1.bmp"));  // on the NG list
  EXPECT_TRUE(Has(images, "url_tip(1,2)"));
  EXPECT_TRUE(Has(images, "url_tip(1,3)"));
  EXPECT_TRUE(Has(images, "url_tip(1,1)"));
  EXPECT_TRUE(test::ExistsNative("Save/images/img/0005_0.zip"));

  EXPECT_TRUE(Has(Page("big"), "<input type=\"hidden\" name=\"maxres\" value=\"1000\">"));
  EXPECT_TRUE(Has(Page("over1001"), "<input type=\"hidden\" name=\"maxres\" value=\"1005\">"));
  EXPECT_TRUE(Has(Page("over1001"), "s_res('<b','999-1003')"));
  EXPECT_TRUE(Has(Page("huge"), "<input type=\"hidden\" name=\"maxres\" value=\"10000\">"));

  // The re-synced page: five posts under the server's numbers, the removed one kept without ids.
  std::string resynced = Page("resync");
  EXPECT_TRUE(Has(resynced, "<input type=\"hidden\" name=\"maxres\" value=\"5\">"));
  EXPECT_TRUE(Has(resynced, "<div class=\"bo\" id=\"bo3\">残ったレス</div>"));
  EXPECT_TRUE(Has(resynced, "サーバーから削除されたよ"));
  EXPECT_TRUE(Has(resynced, "<div class=\"bo\">消されたレス</div>"));
  EXPECT_FALSE(Has(resynced, "id=\"n6\""));

  // The hostile page keeps its two posts and their pop-up links; its markup is text.
  std::string hostile = Page("hostile");
  EXPECT_TRUE(Has(hostile, "<input type=\"hidden\" name=\"maxres\" value=\"2\">"));
  EXPECT_TRUE(Has(hostile, "s_res('<b','1')"));
  EXPECT_TRUE(Has(hostile, "<title>危ないスレ&lt;script>t()&lt;/script>"));
  for (const char* live : {"<script>document", "<script>n()", "<svg", "<iframe", "<link", "<object", "<form action",
                           "<input autofocus", "<base", "<meta http-equiv=refresh", "onerror=", "alert(8)", "alert(9)",
                           "alert(10)", "alert(12)", "javascript:alert"}) {
    EXPECT_FALSE(Has(hostile, live)) << live;
  }
  // Both hostile pages hold nothing of the server's making that runs, read as a browser reads
  // them; the addresses inside tags stay as written.
  const std::string addresses = Page("addresses");
  EXPECT_EQ(test::LiveMarkupIn(test::PostsOfPage(hostile)), "");
  EXPECT_EQ(test::LiveMarkupIn(test::PostsOfPage(addresses)), "");
  EXPECT_TRUE(Has(addresses, "<img src=\"http://127.0.0.1:8/onerror=alert(1)//\">"));
  EXPECT_TRUE(Has(addresses, "<a href=\"http://127.0.0.1:8/style=position:fixed;width:9999px//\">cover</a>"));
}

// Not a check: leaves the pages where the browser suite opens them.
TEST(FixturePages, WriteForTheBrowserSuite) {
  const char* out = std::getenv("PIO_FIXTURE_OUT");
  if (out == nullptr || *out == '\0') GTEST_SKIP() << "PIO_FIXTURE_OUT not set";
  std::filesystem::create_directories(out);
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(out);
  std::filesystem::remove_all("Save");
  std::filesystem::remove_all("Cache");
  std::filesystem::remove_all("NG");
  {
    test::FakeBbs bbs;
    WriteAll(bbs);
  }
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace pio
