/*
 * Tests RegisterThreadByAddress against a fake board server. A successful call fetches the
 * thread's first-post page for its title. It then writes a .sure registration and a header-only
 * .cch record under one 17-character stamp, adds the address to the tracked list and posts refresh
 * and count messages. Tracked addresses, unreadable or gone pages, and odd board names or keys are
 * refused with nothing written. The last test races three registrations and the search on one
 * address and expects a single record.
 */
#include "boards/register_thread_by_address.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "boards/search.h"
#include "boards_fixture.h"
#include "platform/fs.h"
#include "runtime/messages.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/registration_record.h"
#include "store/tracked_list.h"
#include "support/fake_bbs.h"
#include "support/test_services.h"

namespace pio::test {
namespace {

class RegisterByAddressTest : public BoardsTest {
 protected:
  // The served page is the thread address plus "1", the first-post page that registration
  // requests, as the request counts check.
  std::string ThreadUrl(const std::string& key) { return bbs.Url("/test/read.cgi/board/" + key + "/"); }
  void ServeThread(const std::string& key, const std::string& title) {
    bbs.SetBody("/test/read.cgi/board/" + key + "/1",
                "<html><head><title>" + title + "</title></head><body>1 名前：</body></html>", "text/html");
  }
  FakeBbs bbs;
};

TEST_F(RegisterByAddressTest, WritesBothRecordsUnderOneStampAndTracksTheThread) {
  // The board name comes from the list entry whose address is the thread's board, here the second
  // entry, not the first.
  EXPECT_TRUE(WriteDataFile(
      FOLDER_CACHE, "ita.bbs",
      BoardListEntryBytes("別の板", bbs.Url("/other/")) + BoardListEntryBytes("ニュース速報", bbs.Url("/board/")), 0));
  ServeThread("123", "ピオのスレ");
  const std::string url = ThreadUrl("123");

  ASSERT_EQ(RegisterThreadByAddress(url), 1);

  std::vector<std::string> sure = CacheFiles(".sure"), cch = CacheFiles(".cch");
  ASSERT_EQ(sure.size(), 1u);
  ASSERT_EQ(cch.size(), 1u);
  // Drops ".sure" (5 characters): a 22-character name such as 20090101000000001.sure leaves the
  // 17-character stamp that the .cch name must share.
  const std::string stamp = sure[0].substr(0, sure[0].size() - 5);
  EXPECT_EQ(stamp.size(), 17u);
  EXPECT_EQ(cch[0], stamp + ".cch");
  EXPECT_EQ(bbs.RequestCount("/test/read.cgi/board/123/1"), 1u);

  std::string sure_bytes = ReadNative("Cache/" + sure[0]);
  ASSERT_EQ(sure_bytes.size(), RegistrationRecord::kSize);
  const RegistrationRecord reg = RegistrationRecord::Parse(sure_bytes);
  EXPECT_EQ(reg.version, 16);
  EXPECT_EQ(reg.thread_url, url);
  EXPECT_EQ(reg.cache_file, stamp + ".cch");
  EXPECT_EQ(reg.dat_url, bbs.Url("/board/dat/123.dat"));
  EXPECT_EQ(reg.title, "ピオのスレ");

  std::string cch_bytes = ReadNative("Cache/" + cch[0]);
  // A new record holds only its header: no posts are stored yet.
  ASSERT_EQ(cch_bytes.size(), TrackedThreadHeader::kSize);
  TrackedThreadHeader h = TrackedThreadHeader::Decode(cch_bytes);
  EXPECT_EQ(h.header_size, 504);
  EXPECT_EQ(h.link_file, stamp + ".sure");
  EXPECT_EQ(h.thread_url, url);
  EXPECT_EQ(h.dat_url, bbs.Url("/board/dat/123.dat"));
  EXPECT_EQ(h.title, "ピオのスレ");
  EXPECT_EQ(h.folder, "ピオのスレ");
  EXPECT_EQ(h.board_name, "ニュース速報");
  EXPECT_EQ(h.origin, ThreadOrigin::User);
  EXPECT_EQ(h.res_count, 0);
  EXPECT_EQ(h.body_length, 0);
  EXPECT_FALSE(h.stop_flag);
  EXPECT_EQ(h.id_mode, IdMode::New);

  EXPECT_EQ(TrackedListText(), url);
  bool refreshed = false, counted = false;
  // Other messages may be queued as well; the loop only requires that both of these appear.
  for (const ThreadMessage& m : Drain(Worker::NagatoYuki)) {
    refreshed |= m.msg == TM_REFRESH_LIST;
    counted |= m.msg == TM_TRACKED_COUNT && m.wparam == 1;
  }
  EXPECT_TRUE(refreshed);
  EXPECT_TRUE(counted);
}

TEST_F(RegisterByAddressTest, ATakenFolderNameGetsTheFirstFreePartNumberAndNoBoardGivesAnEmptyName) {
  // With the plain title and Part_1 both taken, the folder becomes Part_2. No ita.bbs is written
  // here, so the board name stays empty.
  EXPECT_TRUE(platform::MakeDirectory("Save\\ピオのスレ"));
  EXPECT_TRUE(platform::MakeDirectory("Save\\ピオのスレPart_1"));
  ServeThread("456", "ピオのスレ");

  ASSERT_EQ(RegisterThreadByAddress(ThreadUrl("456")), 1);
  auto record = ReadTrackedRecord(CacheFiles(".cch").at(0));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->header.folder, "ピオのスレPart_2");
  EXPECT_EQ(record->header.board_name, "");
}

TEST_F(RegisterByAddressTest, RefusesTrackedAddressesAndUnreadablePagesWritingNothing) {
  ServeThread("123", "ピオのスレ");
  SetTrackedListText(ThreadUrl("123"));
  EXPECT_EQ(RegisterThreadByAddress(ThreadUrl("123")), 0);
  // The tracked list is checked before any network request.
  EXPECT_EQ(bbs.RequestCount(), 0u);  // a tracked address is not even fetched

  // No server behind the address, a page without a title, a title that never closes, and
  // titled pages that are not the thread's (a missing thread, a busy server, a thread gone
  // from its board).
  bbs.SetBody("/test/read.cgi/board/788/1", "<html><body>busy</body></html>", "text/html");
  bbs.SetBody("/test/read.cgi/board/789/1", "<html><title>broken", "text/html");
  bbs.SetBody("/test/read.cgi/board/790/1", "<html><head><title>404 Not Found</title></head></html>", "text/html", 404);
  bbs.SetBody("/test/read.cgi/board/791/1", "<html><head><title>混雑中</title></head></html>", "text/html", 503);
  // Pages answered 200 for a thread that has left its board.
  bbs.SetGoneThreadPage("/test/read.cgi/board/792/1", GoneThreadPage::WaitingForPastLog);
  bbs.SetGoneThreadPage("/test/read.cgi/board/793/1", GoneThreadPage::InPastLog);
  // Nothing listens on port 1 of the loopback address, so the fetch itself fails.
  EXPECT_EQ(RegisterThreadByAddress("http://127.0.0.1:1/test/read.cgi/board/1/"), 0);
  for (const char* key : {"788", "789", "790", "791", "792", "793"})
    EXPECT_EQ(RegisterThreadByAddress(ThreadUrl(key)), 0) << key;
  // An error answer or a gone-thread page is fetched once and is not retried.
  EXPECT_EQ(bbs.RequestCount("/test/read.cgi/board/793/1"), 1u);
  EXPECT_EQ(bbs.RequestCount("/test/read.cgi/board/790/1"), 1u);

  EXPECT_TRUE(CacheFiles(".sure").empty());
  EXPECT_TRUE(CacheFiles(".cch").empty());
  EXPECT_EQ(TrackedListText(), ThreadUrl("123"));
  // Failed calls post no refresh or count; only TM_ADD_DOWNLOADED may appear.
  for (const ThreadMessage& m : Drain(Worker::NagatoYuki)) EXPECT_EQ(m.msg, TM_ADD_DOWNLOADED);
}

TEST_F(RegisterByAddressTest, RefusesBoardNamesAndKeysThatAreNoPlainFileNamesWithoutAFetch) {
  // Pages with titles are served, so only the names stand in the way.
  for (const std::string path :
       {"/test/read.cgi/..\\..\\pwn/123/", "/test/read.cgi/board/..\\x/", "/test/read.cgi/board/con/"}) {
    bbs.SetBody(path + "1", "<title>変なスレ</title>", "text/html");
    EXPECT_EQ(RegisterThreadByAddress(bbs.Url(path)), 0) << path;
  }
  EXPECT_EQ(bbs.RequestCount(), 0u);
  EXPECT_TRUE(CacheFiles(".sure").empty());
  EXPECT_TRUE(CacheFiles(".cch").empty());
  EXPECT_EQ(TrackedListText(), "");
}

// The remote SURE command (on the patrol's thread), the search (on its own) and a second SURE
// may meet on one address: exactly one of them starts tracking it.
TEST_F(RegisterByAddressTest, OneAddressMetByTheSearchAndSeveralSureCommandsGetsOneRecord) {
  ServeThread("200", "みかんのスレ");
  EXPECT_TRUE(WriteDataFile(FOLDER_CACHE, "board.sjt", "100.dat<>りんご (1)\n200.dat<>みかん (2)\n", 0));
  EXPECT_TRUE(WriteDataFile(FOLDER_CACHE, "20090101000000001.ita",
                            BoardRecordFor(bbs.Url("/board/"), "ニュース速報", {"みかん"}).Bytes(), 0));
  const std::string url = ThreadUrl("200");

  constexpr int kSure = 3;
  std::atomic<int> registered{0}, found{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kSure; ++i)
    threads.push_back(test::WiredThread([&] { registered += RegisterThreadByAddress(url); }));
  threads.push_back(test::WiredThread([&] { found += SearchNewThreads(); }));
  for (std::thread& t : threads) t.join();

  // Exactly one of the four calls may succeed. A record the search creates has no .sure, so the
  // .sure count equals the number of successful registrations.
  EXPECT_EQ(registered + found, 1);
  EXPECT_EQ(CacheFiles(".cch").size(), 1u);
  EXPECT_EQ(CacheFiles(".sure").size(), static_cast<std::size_t>(registered.load()));
  EXPECT_EQ(TrackedListText(), url);
  auto record = ReadTrackedRecord(CacheFiles(".cch").at(0));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->header.thread_url, url);
}

}  // namespace
}  // namespace pio::test
