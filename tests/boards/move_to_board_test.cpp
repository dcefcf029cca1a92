// A tracked thread's record re-pointed to its board's new host.
#include "boards/move_to_board.h"

#include <gtest/gtest.h>

#include "net/url_forms.h"

namespace pio {
namespace {

// The dat address comes from DatUrlOf, so the two addresses agree, as they must for
// MoveRecordToBoard to rewrite both.
TrackedThreadRecord RecordFor(const std::string& thread_url) {
  TrackedThreadRecord r;
  r.header.thread_url = thread_url;
  r.header.dat_url = DatUrlOf(thread_url);
  r.header.title = "title";
  return r;
}

TEST(MoveRecordToBoard, RewritesBothAddresses) {
  TrackedThreadRecord r = RecordFor("http://old.2ch.net/test/read.cgi/news/123/");
  r.body = "body";
  ASSERT_TRUE(MoveRecordToBoard(r, "http://new.2ch.net/news/"));
  EXPECT_EQ(r.header.thread_url, "http://new.2ch.net/test/read.cgi/news/123/");
  EXPECT_EQ(r.header.dat_url, "http://new.2ch.net/news/dat/123.dat");
  EXPECT_EQ(r.header.title, "title");
  EXPECT_EQ(r.body, "body");
}

TEST(MoveRecordToBoard, RefusesResultsOfOneHundredCharactersOrMore) {
  const std::string tail = "1234567890/";
  // "http://" + host + "/test/read.cgi/" + "b/" + tail: choose the host so the thread
  // address is exactly 99 and then 100 characters long.
  auto board_for = [&](std::size_t thread_length) {
    // The fixed parts are 7 + 15 + 2 + 11 = 35 characters, so a length of 99 needs a 64-character
    // host and a length of 100 needs 65.
    std::size_t host = thread_length - (7 + 15 + 2 + tail.size());
    return "http://" + std::string(host, 'h') + "/b/";
  };
  TrackedThreadRecord r = RecordFor("http://old/test/read.cgi/b/" + tail);
  ASSERT_TRUE(MoveRecordToBoard(r, board_for(99)));
  EXPECT_EQ(r.header.thread_url.size(), 99u);

  TrackedThreadRecord before = r;
  EXPECT_FALSE(MoveRecordToBoard(r, board_for(100)));
  // A refused move leaves the header's encoded bytes exactly as they were.
  EXPECT_EQ(r.header.Encode(), before.header.Encode());
}

TEST(MoveRecordToBoard, RefusesAddressesWithoutTheirSlashes) {
  TrackedThreadRecord r = RecordFor("http://old/test/read.cgi/b/123/");
  TrackedThreadRecord before = r;
  // A board address with no trailing slash, or an empty one, is refused.
  EXPECT_FALSE(MoveRecordToBoard(r, "http://new"));
  EXPECT_FALSE(MoveRecordToBoard(r, ""));
  EXPECT_EQ(r.header.Encode(), before.header.Encode());
  // A thread address that lacks its final slash, or its key, is refused as well.
  TrackedThreadRecord bad = RecordFor("http://old/test/read.cgi/b");
  EXPECT_FALSE(MoveRecordToBoard(bad, "http://new/b/"));
  TrackedThreadRecord keyless = RecordFor("http://old/test/read.cgi/b/");
  EXPECT_FALSE(MoveRecordToBoard(keyless, "http://new/b/"));
}

}  // namespace
}  // namespace pio
