// The board list from the service's board table page, and re-pointing records after boards
// moved to another host.
#include <cstdlib>
#include <string>
#include <vector>

#include "boards/board_jobs.h"
#include "boards_fixture.h"
#include "platform/fs.h"
#include "store/registration_record.h"
#include "store/tracked_list.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"

namespace pio::test {
namespace {

class BoardTableTest : public BoardsTest {
 protected:
  void SetUp() override {
    BoardsTest::SetUp();
    setenv("PIO_BOARD_DOMAINS", ".2ch.net/,.bbspink.com/", 1);
    setenv("PIO_MENU_URL", bbs_.Url("/bbstable.html").c_str(), 1);
  }
  void ServeTable(const std::string& page) { bbs_.SetBody("/bbstable.html", page, "text/html"); }
  std::string BoardList() { return ReadDataFile(FOLDER_CACHE, "ita.bbs").value_or("<missing>"); }

  FakeBbs bbs_;
};

std::string Link(const std::string& address, const std::string& title) {
  return "<A HREF=" + address + ">" + title + "</A><br>\n";
}

TEST_F(BoardTableTest, KeepsOnlyServiceBoardAddressesAfterTheCategoryMarker) {
  const std::string fifty = "http://" + std::string(32, 'x') + ".2ch.net/b/";      // 50 bytes
  const std::string fifty_one = "http://" + std::string(33, 'x') + ".2ch.net/c/";  // 51 bytes
  ASSERT_EQ(fifty.size(), 50u);
  std::string kanji24;
  for (int i = 0; i < 24; ++i) kanji24 += "漢";
  const std::string long_title = "a" + kanji24 + "漢";  // 51 bytes: one too many for the field

  ServeTable("<HTML><BODY>" + Link("http://menu.2ch.net/guide/", "案内") + "【<B>地震</B>】<BR>\n" +
             Link("http://live.2ch.net/news/", "ニュース速報") + Link("http://www.bbspink.com/pink/", "ピンク") +
             Link("http://live.2ch.net/noslash", "スラッシュなし") + Link("http://live.2ch.net/a/b/", "深すぎ") +
             Link("http://www.example.com/other/", "よそ") + Link(fifty, "五十") + Link(fifty_one, "五十一") +
             "<A HREF=\"http://live.2ch.net/quoted/\">引用符</A><br>\n" +
             Link("http://live.2ch.net/long/", long_title) + "</BODY></HTML>");
  UpdateBoardList();

  EXPECT_EQ(BoardList(), BoardListEntryBytes("ニュース速報", "http://live.2ch.net/news/") +
                             BoardListEntryBytes("ピンク", "http://www.bbspink.com/pink/") +
                             BoardListEntryBytes("五十", fifty) +
                             BoardListEntryBytes("a" + kanji24, "http://live.2ch.net/long/"));
}

TEST_F(BoardTableTest, PageWithoutMarkerIsReadFromByteFifteen) {
  ServeTable(Link("http://live.2ch.net/first/", "一番") + Link("http://live.2ch.net/second/", "二番"));
  UpdateBoardList();
  EXPECT_EQ(BoardList(), BoardListEntryBytes("二番", "http://live.2ch.net/second/"));
}

TEST_F(BoardTableTest, ScanResumesFiveBytesAfterAnExaminedLinkAndSixAfterASkippedOne) {
  // Each "X" puts the next "http://" exactly five bytes after the "<" that ended the link
  // before it: found after an examined link, passed over after a skipped (too long) one.
  const std::string too_long = "http://" + std::string(40, 'x') + ".2ch.net/long/";
  ServeTable("【<B>地震</B>】<A HREF=http://live.2ch.net/a/>A</A>Xhttp://live.2ch.net/b/>B</A>X" + too_long +
             ">L</A>Xhttp://live.2ch.net/c/>C</A><br><A HREF=http://live.2ch.net/d/>D</A>");
  UpdateBoardList();
  EXPECT_EQ(BoardList(), BoardListEntryBytes("A", "http://live.2ch.net/a/") +
                             BoardListEntryBytes("B", "http://live.2ch.net/b/") +
                             BoardListEntryBytes("D", "http://live.2ch.net/d/"));
}

// No server, an error page of any status, or a page that names no board: none of them is a
// board table, and the list stays as it was.
TEST_F(BoardTableTest, FailedDownloadLeavesTheListByteForByte) {
  const std::string before =
      BoardListEntryBytes("ニュース速報", "http://live.2ch.net/news/") + std::string("\x01\x02", 2);
  const std::string good_page = "【<B>地震</B>】" + Link("http://live.2ch.net/news/", "ニュース速報");
  struct Case {
    const char* what;
    int status;  // 0: nothing listens
    std::string page;
  };
  const std::vector<Case> cases = {
      {"no server", 0, ""},
      {"404 with links", 404, good_page},
      {"503", 503, good_page},
      {"200 naming no board", 200, "【<B>地震</B>】" + Link("http://www.example.com/other/", "よそ")},
      {"200 empty", 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "ita.bbs", before, 0));
    setenv("PIO_MENU_URL", c.status == 0 ? "http://127.0.0.1:1/bbstable.html" : bbs_.Url("/bbstable.html").c_str(), 1);
    ServeTable(c.page);
    if (c.status != 0) bbs_.SetStatus("/bbstable.html", c.status);
    EXPECT_EQ(UpdateBoardList(), BoardListUpdate::NotFetched);
    EXPECT_EQ(BoardList(), before);
  }
  setenv("PIO_MENU_URL", bbs_.Url("/bbstable.html").c_str(), 1);
  ServeTable(good_page);
  bbs_.SetStatus("/bbstable.html", 200);
  EXPECT_EQ(UpdateBoardList(), BoardListUpdate::Updated);
  EXPECT_EQ(BoardList(), BoardListEntryBytes("ニュース速報", "http://live.2ch.net/news/"));
}

// A board table that came but could not be written is told apart from one that did not come.
TEST_F(BoardTableTest, ListThatCannotBeWrittenIsNotSavedNotUnfetched) {
  ServeTable("【<B>地震</B>】" + Link("http://live.2ch.net/news/", "ニュース速報"));
  // A folder where the file goes refuses the replace, also to root.
  ASSERT_TRUE(platform::MakeDirectory("Cache\\ita.bbs"));
  EXPECT_EQ(UpdateBoardList(), BoardListUpdate::NotSaved);
  EXPECT_EQ(bbs_.RequestCount("/bbstable.html"), 1u);
}

TEST_F(BoardTableTest, MovedBoardRepointsItsRecordsAndNothingElse) {
  // The board "ニュース速報" moved from old. to new.; the table also lists a later board of the
  // same title, which must not win.
  ServeTable("【<B>地震</B>】" + Link("http://new.2ch.net/news/", "ニュース速報") +
             Link("http://other.2ch.net/news2/", "ニュース速報") + Link("http://vip.2ch.net/vip/", "VIP"));

  TrackedThreadRecord moved;
  moved.header.thread_url = "http://old.2ch.net/test/read.cgi/news/1234567890/";
  moved.header.dat_url = "http://old.2ch.net/news/dat/1234567890.dat";
  moved.header.board_name = "ニュース速報";
  moved.header.title = "スレ";
  moved.header.res_count = 12;
  moved.body = "<dl>本文</dl>";
  // Bytes beyond body_length stay where they were: the file keeps its size as read.
  const std::string moved_file = moved.Bytes() + "TAIL";
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "20090101000000001.cch", moved_file, 0));

  TrackedThreadRecord stranger = moved;
  stranger.header.board_name = "無い板";
  const std::string stranger_file = stranger.Bytes();
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "20090101000000002.cch", stranger_file, 0));

  BoardRecord board = BoardRecordFor("http://old.2ch.net/news/", "ニュース速報", {"A", "B"}, {"C"});
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "20090101000000003.ita", board.Bytes(), 0));
  const std::string sure(RegistrationRecord::kSize, 's');
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "20090101000000004.sure", sure, 0));
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "news.sjt", "1.dat<>x (1)\n", 0));
  const std::string tracked = "http://old.2ch.net/test/read.cgi/news/1234567890/";
  SetTrackedListText(tracked);

  UpdateBoardList();
  ApplyBoardMoves();

  std::string after = ReadDataFile(FOLDER_CACHE, "20090101000000001.cch").value();
  ASSERT_EQ(after.size(), moved_file.size());
  TrackedThreadHeader header = TrackedThreadHeader::Decode(after);
  EXPECT_EQ(header.thread_url, "http://new.2ch.net/test/read.cgi/news/1234567890/");
  EXPECT_EQ(header.dat_url, "http://new.2ch.net/news/dat/1234567890.dat");
  EXPECT_EQ(header.res_count, 12);
  EXPECT_EQ(after.substr(TrackedThreadHeader::kSize), moved.body + "TAIL");

  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "20090101000000002.cch"), stranger_file);

  BoardRecord board_expected = board;
  board_expected.board_url = "http://new.2ch.net/news/";
  board_expected.subject_url = "http://new.2ch.net/news/subject.txt";
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "20090101000000003.ita"), board_expected.Bytes());

  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "20090101000000004.sure"), sure);
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "news.sjt"), "1.dat<>x (1)\n");
  // The tracked list follows the record, so the next search does not track the thread again
  // under its new address.
  EXPECT_EQ(TrackedListText(), "http://new.2ch.net/test/read.cgi/news/1234567890/");
}

// A record whose board name is empty (registered by address for a board the table does not
// know) and a table link whose title is empty (its text starts with a tag) name no board:
// "" must not match "".
TEST_F(BoardTableTest, EmptyBoardNamesAndTitlesNeverMatch) {
  ServeTable("【<B>地震</B>】" + Link("http://x.2ch.net/b/", "<B>T</B>") +
             Link("http://new.2ch.net/news/", "ニュース速報"));
  const std::string address = "http://old.2ch.net/test/read.cgi/unknown/1234567890/";
  TrackedThreadRecord record;
  record.header.thread_url = address;
  record.header.dat_url = "http://old.2ch.net/unknown/dat/1234567890.dat";
  const std::string record_file = record.Bytes();
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "20090101000000001.cch", record_file, 0));
  BoardRecord board = BoardRecordFor("http://old.2ch.net/unknown/", "", {"A"}, {});
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "20090101000000002.ita", board.Bytes(), 0));
  SetTrackedListText(address);

  UpdateBoardList();
  ASSERT_NE(BoardList().find("http://x.2ch.net/b/"), std::string::npos);  // the empty-titled entry is listed
  ApplyBoardMoves();

  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "20090101000000001.cch"), record_file);
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "20090101000000002.ita"), board.Bytes());
  EXPECT_EQ(TrackedListText(), address);
}

TEST_F(BoardTableTest, BoardsWhoseNameIsNoPlainFileNameAreLeftOutOfTheListAndOfMoves) {
  // The board name becomes Cache\<name>.sjt: a hostile or intercepted table must not reach
  // outside the data folder with it, nor re-point records to such a board.
  ServeTable("【<B>地震</B>】" + Link("http://live.2ch.net/..\\..\\..\\..\\pwn/", "ニュース速報") +
             Link("http://live.2ch.net/../", "上") + Link("http://live.2ch.net/./", "点") +
             Link("http://live.2ch.net/con/", "装置") + Link("http://live.2ch.net/a|b/", "縦棒") +
             Link("http://live.2ch.net/news/", "本物") +
             // Stored, this one would read back as "http://li", no board at all.
             Link(std::string("http://li\0ve.2ch.net/news2/", 27), "NUL入り"));
  UpdateBoardList();
  EXPECT_EQ(BoardList(), BoardListEntryBytes("本物", "http://live.2ch.net/news/"));

  // A list written before names were checked still holds one; the moves pass it by.
  TrackedThreadRecord record;
  record.header.thread_url = "http://old.2ch.net/test/read.cgi/news/1234567890/";
  record.header.dat_url = "http://old.2ch.net/news/dat/1234567890.dat";
  record.header.board_name = "ニュース速報";
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "20090101000000001.cch", record.Bytes(), 0));
  BoardRecord board = BoardRecordFor("http://old.2ch.net/news/", "ニュース速報", {"A"});
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "20090101000000002.ita", board.Bytes(), 0));
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "ita.bbs",
                            BoardListEntryBytes("ニュース速報", "http://new.2ch.net/..\\..\\pwn/") +
                                BoardListEntryBytes("VIP", "http://new.2ch.net/vip/"),
                            0));
  ApplyBoardMoves();
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "20090101000000001.cch"), record.Bytes());
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "20090101000000002.ita"), board.Bytes());
}

TEST_F(BoardTableTest, MovesNeedABoardList) {
  TrackedThreadRecord record;
  record.header.thread_url = "http://old.2ch.net/test/read.cgi/news/1/";
  record.header.board_name = "ニュース速報";
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "20090101000000001.cch", record.Bytes(), 0));
  ApplyBoardMoves();  // no ita.bbs: nothing to go by
  EXPECT_EQ(ReadDataFile(FOLDER_CACHE, "20090101000000001.cch"), record.Bytes());
}

}  // namespace
}  // namespace pio::test
