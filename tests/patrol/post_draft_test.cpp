// The conversion's pure step, run with no data folder, server or window: dat lines in,
// markup, file links and commands out; then the markup completed with what the fetches came to.
#include "patrol/post_draft.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patrol/linkify.h"

namespace pio {
namespace {

// Name field used both in the master's command lines and as the signature that CommandWatch
// compares against.
const std::string kMaster = "マスター </b>◆Pio12345 <b>";
// Thread address carried by the SURE command and expected back as that command's argument.
const std::string kThread = "http://host.2ch.net/test/read.cgi/news/1231231230/";

// Joins one dat line: name, mail, date and body separated by "<>", the body padded with one space
// on each side and closed by "<>" and a newline, e.g. Line("a", "", "d", "x") gives "a<><>d<> x
// <>\n".
std::string Line(const std::string& name, const std::string& mail, const std::string& date, const std::string& body) {
  return name + "<>" + mail + "<>" + date + "<> " + body + " <>\n";
}

// Collects each found link's written text in draft order, so that a case can compare it with a
// plain list of strings.
std::vector<std::string> WrittenLinks(const PostsDraft& d) {
  std::vector<std::string> written;
  for (const FoundLink& l : d.links) written.push_back(l.written);
  return written;
}

// Each case gives dat text, the count of posts already taken and a command watch, then the post
// numbers, ID flags, file links and commands the draft must hold, e.g. res_count 1 over two full
// lines and the cut "a<>b<>c" gives post 2 alone, and SKIP followed by a plain post gives post 1
// alone.
TEST(DraftNewPosts, PostsLinksAndCommandsFromDatLines) {
  const std::string plain = Line("名無し", "sage", "2009/01/05 07:03:05 ID:AbCd1234", "見て http://h.example/page");
  const std::string picture = Line("名無し", "", "2009/01/05 07:03:06", "画像 ttp://h.example/a.JPG だよ");
  const std::string archive =
      Line("名無し", "", "2009/01/05 07:03:07", "tp://h.example/b.zip と http://h.example/c.png");
  const std::string skip = Line(kMaster, "sage", "2009/01/05 07:03:08", "T Jzkk Yrz. SKIP");
  const std::string sure = Line(kMaster, "sage", "2009/01/05 07:03:09", "T Jzkk Yrz. SURE " + kThread + " よろしく");
  const std::string not_sage = Line(kMaster, "", "2009/01/05 07:03:10", "T Jzkk Yrz. CLOSE");
  const std::string other = Line("マスター </b>◆Other678 <b>", "sage", "2009/01/05 07:03:11", "T Jzkk Yrz. CLOSE");
  // Command watching on, with kMaster as the signature; every case but the last two uses it.
  const CommandWatch on{true, kMaster};
  struct Case {
    const char* what;
    std::string dat;
    // Lines up to this count are passed over, so expected numbers start at res_count + 1.
    int res_count;
    CommandWatch watch;
    std::vector<int> numbers;
    std::vector<bool> ids;
    std::vector<std::string> links;  // written addresses of files to fetch
    std::vector<LoveCall> commands;  // per post
  } cases[] = {
      {"nothing new", plain + picture, 2, on, {}, {}, {}, {}},
      {"only lines after res_count, a cut last line left",
       plain + picture + "a<>b<>c",
       1,
       on,
       {2},
       {false},
       {"ttp://h.example/a.JPG"},
       {{}}},
      {"an ID and a plain link", plain, 0, on, {1}, {true}, {}, {{}}},
      {"an archive and a picture in one body",
       archive,
       0,
       on,
       {1},
       {false},
       {"tp://h.example/b.zip", "http://h.example/c.png"},
       {{}}},
      {"SKIP ends the draft at its post", skip + plain, 0, on, {1}, {false}, {}, {{LOVE_CALL_SKIP, ""}}},
      {"SURE names the thread, the draft goes on",
       sure + picture,
       0,
       on,
       {1, 2},
       {false, false},
       {"ttp://h.example/a.JPG"},
       {{LOVE_CALL_SURE, kThread}, {}}},
      {"a command not sage is answered, not obeyed",
       not_sage + plain,
       0,
       on,
       {1, 2},
       {false, true},
       {},
       {{LOVE_CALL_NOT_SAGE, ""}, {}}},
      {"another trip commands nothing", other + plain, 0, on, {1, 2}, {false, true}, {}, {{}, {}}},
      {"with the option off the master commands nothing",
       skip + plain,
       0,
       {false, kMaster},
       {1, 2},
       {false, true},
       {},
       {{}, {}}},
      {"an empty signature commands nothing",
       Line("", "sage", "d", "T Jzkk Yrz. SKIP") + plain,
       0,
       {true, ""},
       {1, 2},
       {false, true},
       {},
       {{}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The three-argument form drafts the new posts by themselves, with no earlier markup before
    // them.
    const PostsDraft d = DraftNewPosts(c.dat, c.res_count, c.watch);
    std::vector<int> numbers;
    std::vector<bool> ids;
    std::vector<LoveCall> commands;
    for (const DraftPost& p : d.posts) {
      numbers.push_back(p.number);
      ids.push_back(p.has_id);
      commands.push_back(p.command);
    }
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(WrittenLinks(d), c.links);
    EXPECT_EQ(commands, c.commands);
    // Only checked when something was drafted: the last post's end must be the markup's end, and
    // last_line must be true exactly when its number equals the draft's total.
    if (!d.posts.empty()) {
      EXPECT_EQ(d.posts.back().end, d.markup.size());
      EXPECT_EQ(d.posts.back().last_line, c.numbers.back() == d.total);
    }
    // Each file link waits for its opening tag right before its text.
    for (const FoundLink& l : d.links) EXPECT_EQ(d.markup.substr(l.at, l.written.size() + 4), l.written + "</a>");
  }
}

// The address has no file ending, so it becomes an ordinary link in the draft itself, with url_tip
// calls carrying the post number; the line's ID is put into a span named after the post.
TEST(DraftNewPosts, AddressWithoutSavedFileIsLinkedInTheDraft) {
  // The empty braces give a default CommandWatch.
  const PostsDraft d =
      DraftNewPosts(Line("名無し", "sage", "2009/01/05 07:03:05 ID:AbCd1234", "見て http://h.example/page"), 0, {});
  ASSERT_EQ(d.posts.size(), 1u);
  // The post's markup is the half-open range [begin, end) of the draft.
  const std::string fragment = d.markup.substr(d.posts[0].begin, d.posts[0].end - d.posts[0].begin);
  EXPECT_NE(fragment.find("<div class=\"bo\" id=\"bo1\">見て <a href=\"http://h.example/page\" target=\"_blank\" "
                          "onMouseOver=\"javascript:url_tip(1,1);\" onMouseout=\"javascript:url_tip(2,1);\">"
                          "http://h.example/page</a></div>\r\n"),
            std::string::npos)
      << fragment;
  EXPECT_NE(fragment.find("\">ID:</a><span id=\"id1\">AbCd1234</span>"), std::string::npos) << fragment;
  // body_at must point at the post's body div; 23 is the length of the expected prefix.
  EXPECT_EQ(d.markup.substr(d.posts[0].body_at, 23), "<div class=\"bo\" id=\"bo1");
}

// The completion puts each link's opening tag where the draft left room for it and keeps only
// the posts the visit took; a waiting link is found again at its offset from its post's "bo"
// div, as the later retry looks for it.
TEST(CompleteDraft, FillsOpeningTagsKeepsTakenPostsAndPlacesWaitingLinks) {
  // Two posts: the first holds three file links (a picture, an archive and a picture), the second
  // holds one picture.
  const std::string dat =
      Line("名無し", "", "d", "ttp://h.example/a.jpg x tp://h.example/b.zip y http://h.example/c.png") +
      Line("名無し", "", "d", "ttp://h.example/d.gif z");
  const std::string earlier = "earlier posts\r\n";
  std::string drafted = earlier;
  // The draft is made against a body that already holds earlier posts; out, first, none and
  // unlisted below all start as copies of it.
  const PostsDraft d = DraftNewPosts(dat, 0, {}, drafted);
  ASSERT_EQ(d.posts.size(), 2u);
  ASSERT_EQ(d.links.size(), 4u);
  // Results match d.links by index: a.jpg saved, b.zip waiting, c.png refused as NgFile with no
  // name, d.gif waiting.
  const std::vector<LinkResult> results = {{LinkFate::Saved, "0001_1.jpg"},
                                           {LinkFate::Waiting, "0001_1.zip"},
                                           {LinkFate::NgFile, ""},
                                           {LinkFate::Waiting, "0002_1.gif"}};
  std::string out = drafted;
  std::vector<PendingLink> pending;
  // Two posts taken, with the pending list collecting the links that are still waiting.
  CompleteDraft(out, d, 2, results, &pending);

  const std::string image = FileLinkStart("ttp://h.example/a.jpg", results[0]);
  EXPECT_NE(image.find("i_vier('<b','http://h.example/a.jpg','0001_1.jpg')"), std::string::npos) << image;
  EXPECT_NE(FileLinkStart("http://h.example/c.png", results[2]).find("url_tip(1,2)"), std::string::npos);
  EXPECT_EQ(out.substr(0, earlier.size()), earlier);
  // Saved and NgFile links get their opening tag before the text, while each waiting link's tag,
  // text and closing tag are replaced whole by FailedLinkMarkup.
  EXPECT_NE(out.find(image + "ttp://h.example/a.jpg</a> x " + FailedLinkMarkup("tp://h.example/b.zip") + " y " +
                     FileLinkStart("http://h.example/c.png", results[2]) + "http://h.example/c.png</a></div>\r\n"),
            std::string::npos)
      << out;
  // The second post's only link is waiting, so the completed body ends with its failed markup.
  EXPECT_TRUE(out.ends_with(FailedLinkMarkup("ttp://h.example/d.gif") + " z</div>\r\n")) << out;
  ASSERT_EQ(pending.size(), 2u);
  // Each pending link is found by locating its post's body div and adding the stored offset; the
  // failed markup must start exactly there.
  for (const PendingLink& w : pending) {
    const std::size_t div = out.find("<div class=\"bo\" id=\"bo" + std::to_string(w.post) + "\">");
    ASSERT_NE(div, std::string::npos);
    EXPECT_EQ(out.compare(div + w.offset, FailedLinkMarkup(w.written).size(), FailedLinkMarkup(w.written)), 0)
        << w.written;
  }
  // Pending entries follow draft order, one for each Waiting result, each holding its post number
  // and the name the file is to be saved under.
  EXPECT_EQ(pending[0].post, 1);
  EXPECT_EQ(pending[0].name, "0001_1.zip");
  EXPECT_EQ(pending[1].post, 2);
  EXPECT_EQ(pending[1].name, "0002_1.gif");
  // What may replace it once the file came is the saved archive's link.
  EXPECT_NE(CameLinkMarkups(pending[0]).front().find("href=\"img/0001_1.zip\""), std::string::npos);

  // A visit that took only the first post keeps it alone, completed the same.
  std::string first = drafted;
  // Cleared so that this completion's count is not added to the first one's.
  pending.clear();
  CompleteDraft(first, d, 1, results, &pending);
  // Keeping one post cuts the completed body just before the second post's anchor.
  EXPECT_EQ(first, out.substr(0, out.find("<a name=\"#r2\">")));
  EXPECT_EQ(pending.size(), 1u);
  // None taken: the body as it was. No list: nothing kept.
  std::string none = drafted;
  // A null pending list is accepted.
  CompleteDraft(none, d, 0, results, nullptr);
  EXPECT_EQ(none, earlier);
  std::string unlisted = drafted;
  CompleteDraft(unlisted, d, 2, results, nullptr);
  EXPECT_EQ(unlisted, out);
  // Posts without file links are their draft as it stands.
  PostsDraft plain = DraftNewPosts(Line("a", "", "d", "no links http://h.example/"), 0, {});
  const std::string as_drafted = plain.markup;
  CompleteDraft(plain.markup, plain, 1, {}, &pending);
  EXPECT_EQ(plain.markup, as_drafted);
}

}  // namespace
}  // namespace pio
