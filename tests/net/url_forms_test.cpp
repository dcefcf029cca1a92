/*
 * Pins down how thread, board and dat addresses turn into one another, with badly shaped inputs
 * included so their exact results stay fixed too. Most tests run a table of cases through one
 * function and tag each failure with its input. One test builds a thread address from a board and
 * a key, then reads each part back from it. The last test maps what an address bar shows for a
 * thread to the plain thread address, or to nothing. The functions keep no state between calls, so
 * the tests may run in any order.
 */
#include "net/url_forms.h"

#include <gtest/gtest.h>

#include "store/text.h"
#include "store/tracked_thread.h"

namespace pio {
namespace {

// The plain thread form: seven slashes, board "board", key "123", and a final slash after the key.
const char kThread[] = "http://host/test/read.cgi/board/123/";

TEST(BoardNameOf, ReadCgiDatAndBoardForms) {
  struct Case {
    const char* url;
    std::optional<std::string> want;
  } cases[] = {
      {kThread, "board"},
      {"http://host/test/read.cgi/board/123", "board"},
      {"http://host/board/dat/123.dat", "board"},
      {"http://host/board/", "board"},
      {"http://host/board/subject.txt", "board"},
      {"http://host/", std::nullopt},
      {"http://host/board", std::nullopt},
      {"http://host/test/read.cgi/board", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(BoardNameOf(c.url), c.want) << c.url;
}

TEST(BoardUrlOf, DropsTestReadCgiAndKey) {
  // Whatever follows the key, such as a range of posts, goes along with test/read.cgi and the key.
  EXPECT_EQ(BoardUrlOf(kThread), "http://host/board/");
  EXPECT_EQ(BoardUrlOf("http://host/test/read.cgi/board/123"), "http://host/board/");
  EXPECT_EQ(BoardUrlOf("http://host/test/read.cgi/board/123/50-60"), "http://host/board/");
}

TEST(DatUrlOf, ThreadAddressToDat) {
  struct Case {
    const char* url;
    const char* want;
  } cases[] = {
      {kThread, "http://host/board/dat/123.dat"},
      {"http://host/test/read.cgi/board/123", "http://host/board/dat/123"},  // no final slash: no ".dat"
      {"http://host/test/read.cgi/board/123/l50", "http://host/board/dat/123.dat"},
      {"http://host/test/read.cgi/board", "http://host/board"},  // wrong shape, short result
  };
  // ".dat" is added only when a slash follows the key, so a key at the very end keeps its bare
  // form.
  for (const Case& c : cases) EXPECT_EQ(DatUrlOf(c.url), c.want) << c.url;
}

TEST(DatUrlOfTyped, AnySchemeAndOptionalSlash) {
  struct Case {
    const char* url;
    const char* want;
  } cases[] = {
      {kThread, "http://host/board/dat/123.dat"},
      {"http://host/test/read.cgi/board/123", "http://host/board/dat/123.dat"},
      {"ttp://host/test/read.cgi/board/123/", "http://host/board/dat/123.dat"},
      {"https://host/test/read.cgi/board/123/1-10", "http://host/board/dat/123.dat"},
      {"host", "http:////dat/.dat"},  // wrong shape: the missing parts are empty
  };
  // Any scheme becomes http and ".dat" is always added. A missing host, board or key is left empty
  // rather than refused.
  for (const Case& c : cases) EXPECT_EQ(DatUrlOfTyped(c.url), c.want) << c.url;
}

TEST(ThreadUrlOf, BoardAndKey) {
  // The result puts test/read.cgi between the host and the board, then adds the key and a final
  // slash.
  EXPECT_EQ(ThreadUrlOf("http://host/board/", "123"), kThread);
  EXPECT_EQ(ThreadUrlOf("http://a.2ch.net/news/", "1234567890"), "http://a.2ch.net/test/read.cgi/news/1234567890/");
}

TEST(KeyOf, BetweenSixthAndSeventhSlash) {
  // Counting slashes: two after "http:", then one each after host, test, read.cgi and board. So
  // the key ends at the seventh slash or at the end of the text, and the board form has no sixth
  // slash at all.
  EXPECT_EQ(KeyOf(kThread), "123");
  EXPECT_EQ(KeyOf("http://host/test/read.cgi/board/123"), "123");
  EXPECT_EQ(KeyOf("http://host/test/read.cgi/board/"), "");
  EXPECT_EQ(KeyOf("http://host/board/"), "");
}

TEST(AddressForms, RoundTripFromBoardAndKey) {
  std::string thread = ThreadUrlOf("http://ex.2ch.net/ニュース/", "1230000000");
  // A non-ASCII board name passes through unchanged, and it still counts as one part between two
  // slashes.
  EXPECT_EQ(CountChar(thread, "/"), 7);
  EXPECT_TRUE(LooksLikeThreadUrl(thread));
  EXPECT_EQ(BoardUrlOf(thread), "http://ex.2ch.net/ニュース/");
  EXPECT_EQ(KeyOf(thread), "1230000000");
  EXPECT_EQ(BoardNameOf(thread), "ニュース");
  EXPECT_EQ(DatUrlOf(thread), DatUrlOfTyped(thread));
}

TEST(LooksLikeThreadUrl, ReadCgiAndSevenSlashes) {
  EXPECT_TRUE(LooksLikeThreadUrl(kThread));
  // The address must have exactly seven slashes and must include read.cgi. A missing final slash
  // or an extra part both fail.
  EXPECT_FALSE(LooksLikeThreadUrl("http://host/test/read.cgi/board/123"));
  EXPECT_FALSE(LooksLikeThreadUrl("http://host/board/dat/123.dat/x/y"));
  EXPECT_FALSE(LooksLikeThreadUrl("http://host/test/read.cgi/board/123/1/"));
}

// What a browser's address bar shows for a thread, and the thread address it stands for.
TEST(ThreadUrlOfBrowserForm, ViewsOfPostsGiveThePlainThreadAddress) {
  const std::string plain = "http://ex.2ch.net/test/read.cgi/news/1234567890/";
  // Each of these tails is a view of posts, a query or a fragment. Every one is dropped, with or
  // without its slash.
  for (const char* tail : {"", "/", "/l50", "/l50/", "/1-100", "/1-100/", "/50", "/-100", "/n", "/50n", "/1-", "/?v=pc",
                           "?v=pc", "/l50?v=pc&x=1", "/#50", "/l50/?guid=ON#r5"}) {
    SCOPED_TRACE(tail);
    EXPECT_EQ(ThreadUrlOfBrowserForm("http://ex.2ch.net/test/read.cgi/news/1234567890" + std::string(tail)), plain);
  }
  // Each of these has a part with the wrong shape or in the wrong place, so it gives no address
  // instead of a guess.
  for (const char* wrong : {"http://ex.2ch.net/test/read.cgi/news/",             // no key
                            "http://ex.2ch.net/test/read.cgi/news/12ab/",        // key not a number
                            "http://ex.2ch.net/test/read.cgi/news/123/x/",       // no view of posts
                            "http://ex.2ch.net/test/read.cgi/news/123/l/",       // "l" without a count
                            "http://ex.2ch.net/test/read.cgi/news/123/50/more",  // a part after the view
                            "http://ex.2ch.net/test/read.cgi/news/123//",        // an empty view
                            "http://ex.2ch.net/test/read.cgi/../123/",           // a board name that climbs
                            "http://ex.2ch.net/a/test/read.cgi/news/123/",       // read.cgi one folder too deep
                            "http://ex.2ch.net/news/dat/123.dat",                // the dat address
                            "ttp://ex.2ch.net/test/read.cgi/news/123/",          // not http
                            "http://ex.2ch.net/test/read.cgi/news/123/x?v=1",    // no view, then a query
                            "http://ex.2ch.net/test/read.cgi?board=news&key=123"}) {
    SCOPED_TRACE(wrong);
    EXPECT_EQ(ThreadUrlOfBrowserForm(wrong), std::nullopt);
  }
}

}  // namespace
}  // namespace pio
