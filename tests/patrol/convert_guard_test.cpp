// A large generated dat with every kind of post, converted in two visits, compared byte for
// byte with the output kept in fixtures/convert_guard.out. The fixture changes only with an
// intended change of the output: set PIO_WRITE_GUARD=1 to write it anew from this program.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "maint/maint_jobs.h"
#include "patrol/convert.h"
#include "platform/clock.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

// Replaced with the fake BBS's host and port before converting, and put back into the output
// afterwards, so the kept fixture does not depend on the port a run gets.
constexpr const char* kHostMark = "@BBS@";  // stands for 127.0.0.1:PORT of the fake BBS
constexpr int kPosts = 420;

// Deterministic numbers, the same on every system.
struct Lcg {
  // A fixed seed gives the same dat on every run; since every post draws from this one stream in
  // order, adding or moving any draw changes all later posts and so the whole fixture.
  std::uint32_t state = 20090105;
  std::uint32_t Next() {
    state = state * 1103515245u + 12345u;
    // Drops the low 8 bits and keeps the next 24, so Next is in 0..16777215.
    return (state >> 8) & 0xFFFFFF;
  }
  // Returns 0..n-1; n must not be zero.
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }
};

std::string Num(std::uint32_t n) { return std::to_string(n); }

std::string Reference(const std::string& r) {
  // The link form the BBS writes for a reference into this thread, the same board and key as the
  // record's thread address below.
  return "<a href=\"../test/read.cgi/guard/1231231230/" + r + "\" target=\"_blank\">&gt;&gt;" + r + "</a>";
}

// Addresses of every form; @BBS@ ones are served by the fake BBS (or answer 404).
const char* const kAddresses[] = {
    "http://www.example.com/",
    "http://www.example.com/index.html",
    "ttp://www.example.com/dir/page.php?a=1&amp;b=2",
    "tp://example.jp/~user/",
    "http://example.com/a(b)c_[d]|e~f!g#h$i%j*k+l,m;n=o@p",
    "ttp://example.net/no_dot_here",
    "http://example.org/long.extension",
    "ttp://127.0.0.1:1/refused.jpg",
    "http://@BBS@/img/pic1.jpg",
    "ttp://@BBS@/img/pic2.JPG",
    "tp://@BBS@/img/pic3.png",
    "http://@BBS@/img/pic4.gif",
    "http://@BBS@/img/pack.zip",
    "http://@BBS@/img/page.jpg",
    "http://@BBS@/img/missing.bmp",
    "http://@BBS@/img/ng.jpeg",
    "http://@BBS@/img/doc.lzh",
};

const char* const kTexts[] = {
    "これはテストの書き込みです。",
    "ﾊﾝｶｸｶﾀｶﾅとASCIIのmix",
    "&amp; &lt;tag&gt; &quot;quoted&quot; &#12354; &nbsp;",
    "ダウンロードttp://example.com/split",
    "ソフトhttp://example.com/after_so",
    "表示:http://example.com/colon",
    "日本語http://example.com/jp日本語の後",
    "&gt;&gt;12 は手書きの参照",
    "(*´Д｀)ﾊｧﾊｧ",
    "能力ttp://example.com/nou",
    "予定",
    "",
    "   ",
    "x",
};

std::string Body(Lcg& rng, int n) {
  std::string body;
  const int pieces = 1 + static_cast<int>(rng.Below(6));
  for (int i = 0; i < pieces; ++i) {
    // Of the nine outcomes, cases 0 to 3 each take one, addresses two and plain texts the
    // remaining three.
    switch (rng.Below(9)) {
      // May point past the current post: for n = 5 the target is one of 1..8.
      case 0: body += Reference(Num(1 + rng.Below(static_cast<std::uint32_t>(n) + 3))); break;
      case 1: {
        std::uint32_t a = 1 + rng.Below(static_cast<std::uint32_t>(n));
        // A range of up to four more posts, e.g. a = 3 and a draw of 2 gives ">>3-5".
        body += Reference(Num(a) + "-" + Num(a + rng.Below(5)));
        break;
      }
      // A comma list such as "4,57".
      case 2: body += Reference(Num(1 + rng.Below(9)) + "," + Num(10 + rng.Below(90))); break;
      case 3: {
        // Links the BBS does not write as references stay as they are.
        const char* odd[] = {
            "<a href=\"../test/read.cgi/guard/1231231230/123456789\" target=\"_blank\">&gt;&gt;123456789</a>",
            "<a href=\"../test/read.cgi/guard/1231231230/\" target=\"_blank\">read.cgi</a>",
            "<a href=\"../test/x\">&gt;&gt;1');alert(1)//</a>",
            "<a href=\"http://example.com/in_a_tag.jpg\">tag</a>",
        };
        body += rng.Pick(odd);
        break;
      }
      case 4:
      case 5: body += rng.Pick(kAddresses); break;
      default: body += rng.Pick(kTexts); break;
    }
    // Every piece is followed by one separator, which may be empty.
    body += rng.Pick({" ", "<br>", "", " <br> ", "。", "　"});
  }
  // Drawn after the last separator, so the address is the last text of the body.
  if (rng.Below(4) == 0) body += rng.Pick(kAddresses);  // an address at the very end
  return body;
}

std::string MakeDat() {
  Lcg rng;
  std::string dat;
  for (int n = 1; n <= kPosts; ++n) {
    std::string line;
    const std::uint32_t kind = rng.Below(20);
    // Only from post 2 on, so the first post always carries the title.
    if (n > 1 && kind == 0) {
      dat += "\n";  // an empty line still counts as a post
      continue;
    }
    if (n > 1 && kind == 1) {
      dat += "あぼーん<>あぼーん<>あぼーん<>あぼーん<>\n";  // a deleted post, no spaces
      continue;
    }
    const char* names[] = {"名無しさん", "コテ </b>◆Trip12ab <b>", "</b>◆OnlyTrip<b>", "山田 ★", "<b>bold</b>",
                           "ｱｲｳ<>"};
    std::string name = rng.Pick(names);
    // Picking it still spends one draw; the field separator is dropped so the line keeps its field
    // count.
    if (name == "ｱｲｳ<>") name = "ｱｲｳ";
    const char* mails[] = {"", "sage", "age", "sage 123", "&gt;&gt;1"};
    std::string date = "2009/01/0" + Num(1 + rng.Below(9)) + "(月) " + Num(10 + rng.Below(14)) + ":" +
                       Num(10 + rng.Below(50)) + ":" + Num(10 + rng.Below(50)) + "." + Num(rng.Below(100));
    switch (rng.Below(6)) {
      case 0: break;  // no ID
      case 1: date += " ID:???"; break;
      case 2: date += " ID:Ab" + Num(100000 + rng.Below(900000)) + " BE:" + Num(rng.Below(99999)) + "-2BP(100)"; break;
      case 3: date += " ID:" + Num(10000000 + rng.Below(9000000)) + "0"; break;
      default: date += " ID:Xy/+" + Num(1000 + rng.Below(9000)); break;
    }
    std::string body = Body(rng, n);
    // Posts 97, 194, 291 and 388 of the 420.
    if (n % 97 == 0) {
      // A long line: the debug window's per-post bar moves.
      for (int i = 0; i < 120; ++i) body += "長い長い行の" + Num(static_cast<std::uint32_t>(i)) + "番目。<br>";
      body += "http://example.com/end_of_a_long_line";
    }
    // 14 of 15 bodies get the framing spaces; the rest test a body without them.
    const bool framed = rng.Below(15) != 0;
    line = name + "<>" + rng.Pick(mails) + "<>" + date + "<>" + (framed ? " " + body + " " : body) + "<>";
    if (n == 1) line += "ガードスレ★1";
    dat += line + "\n";
  }
  return dat;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a `to` holding `from` is not replaced again:
  // "a" to "aa" turns "aXa" into "aaXaa".
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string FixturePath() { return std::string(PIO_TEST_SOURCE_DIR) + "/patrol/fixtures/convert_guard.out"; }

// A missing file gives an empty string, which the test then reports.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(ConvertGuard, LargeDatConvertsExactlyAsKept) {
  test::ScratchDir scratch;
  test::FakeBbs bbs;
  CreateDataFolders();
  ReplaceSettings(NewSettingsBlock());
  // Each served picture gets a distinct length, 300 plus its name's length, so the size listing
  // tells them apart.
  std::string image(300, 'i');
  image[1] = '\0';
  for (const char* name : {"/img/pic1.jpg", "/img/pic2.JPG", "/img/pic3.png", "/img/pic4.gif", "/img/doc.lzh"})
    bbs.SetBody(name, image + name);
  bbs.SetBody("/img/pack.zip", std::string("PK\0\0zip", 7));
  // A .jpg address whose answer is an HTML page with that content type.
  bbs.SetBody("/img/page.jpg", "<html>not an image</html>", "text/html");
  std::string ng(777, 'n');
  ng[0] = '\0';
  // The same 777 bytes as NG/shock.jpg, written before the NG list is updated.
  bbs.SetBody("/img/ng.jpeg", ng);
  test::WriteNative("NG/shock.jpg", ng);
  UpdateNgList();

  const std::string host = bbs.BaseUrl().substr(7);
  const std::string dat = Replaced(MakeDat(), kHostMark, host);
  TrackedThreadRecord record;
  record.header.thread_url = "http://host.2ch.net/test/read.cgi/guard/1231231230/";
  record.header.title = "ガードスレ★1";
  record.header.folder = "guard";

  // Two visits: the second continues after the posts of the first.
  std::size_t cut = 0;
  // Advances past 210 newlines; empty and deleted lines count, so the first part holds exactly
  // posts 1..210.
  for (int lines = 0; lines < kPosts / 2; ++lines) cut = dat.find('\n', cut) + 1;
  ConvertResult first = ConvertNewPosts(dat.substr(0, cut), record, platform::TickCount());
  ASSERT_EQ(first.res_count, kPosts / 2);
  // The second visit takes the whole dat and must convert only posts 211..420, after this count.
  record.header.res_count = static_cast<std::uint16_t>(first.res_count);
  ConvertResult second = ConvertNewPosts(dat, record, platform::TickCount());
  ASSERT_EQ(second.res_count, kPosts);
  std::remove("NG/shock.jpg");
  UpdateNgList();  // the NG list is shared with the other tests of this program

  std::string out = Replaced(record.body, host, kHostMark);
  // The saved file names and sizes join the output, so a change in what gets saved also fails the
  // comparison.
  out += "\r\n-- saved files --\r\n";
  for (const std::string& name : test::NamesIn("Save/guard/img"))
    out += name + " " + std::to_string(test::ReadNative("Save/guard/img/" + name).size()) + "\r\n";

  // Any value of the variable, even an empty one, writes the fixture into the source tree and
  // skips the comparison.
  if (std::getenv("PIO_WRITE_GUARD") != nullptr) {
    std::ofstream(FixturePath(), std::ios::binary) << out;
    GTEST_SKIP() << "fixture written: " << FixturePath();
  }
  const std::string kept = ReadFile(FixturePath());
  ASSERT_FALSE(kept.empty()) << FixturePath();
  // The first differing byte, with some context, rather than two whole outputs.
  std::size_t at = 0;
  while (at < out.size() && at < kept.size() && out[at] == kept[at]) ++at;
  // Together with the next check, equal sizes and no differing byte prove the outputs equal; the
  // size check alone catches one being a prefix of the other.
  EXPECT_EQ(out.size(), kept.size());
  // The context starts up to 80 bytes before the difference; `at` never passes either size, so
  // substr stays in range.
  EXPECT_EQ(at, out.size()) << "first difference at byte " << at
                            << ":\n got: " << out.substr(at < 80 ? 0 : at - 80, 200)
                            << "\nkept: " << kept.substr(at < 80 ? 0 : at - 80, 200);
}

}  // namespace
}  // namespace pio
