/*
 * Tests the list views built from the record files in the Cache folder. ListEntries turns board
 * (.ita), registration (.sure) and tracked-thread (.cch) records into ordered rows, each with a
 * file name, a display line and a thread address. RowOfThread finds a row by its address, and
 * RemoveEntry acts on a row chosen by index in a listing made earlier. The fixture works in a
 * scratch directory, creates the data folders and empties the tracked list before and after each
 * test. The last test checks ita.bbs lookups by address and by title.
 */
#include "app/list_views.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "store/board_list.h"
#include "store/board_list_entry.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/registration_record.h"
#include "store/tracked_list.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

// The two addresses differ only in their thread number, so rows are told apart by address alone.
const std::string kUrlA = "http://a.2ch.net/test/read.cgi/news/100/";
const std::string kUrlB = "http://a.2ch.net/test/read.cgi/news/200/";

class ListViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDataFolders();
    SetTrackedListText("");
  }
  void TearDown() override { SetTrackedListText(""); }

  // Files and Lines project a listing onto one column, so the row order can be compared in a
  // single expectation.
  static std::vector<std::string> Files(const Listing& l) {
    std::vector<std::string> out;
    for (const ListRow& r : l.rows) out.push_back(r.file);
    return out;
  }
  static std::vector<std::string> Lines(const Listing& l) {
    std::vector<std::string> out;
    for (const ListRow& r : l.rows) out.push_back(r.line);
    return out;
  }

  // Keywords and NG words fill the record's slots by position, so an empty string leaves a slot
  // blank. at() throws if more are given than the record has slots.
  static void Board(const std::string& name, const std::string& title, std::vector<std::string> keywords,
                    std::vector<std::string> ng = {}) {
    BoardRecord r;
    r.board_title = title;
    for (std::size_t i = 0; i < keywords.size(); ++i) r.keywords.at(i) = keywords[i];
    for (std::size_t i = 0; i < ng.size(); ++i) r.ng_words.at(i) = ng[i];
    ASSERT_TRUE(WriteTypedRecord(name, r));
  }
  static void Registration(const std::string& name, const std::string& title, const std::string& url) {
    RegistrationRecord r;
    r.title = title;
    r.thread_url = url;
    ASSERT_TRUE(WriteTypedRecord(name, r));
  }
  // res is narrowed to uint16, so 65535 is the largest count that survives as written.
  static void Tracked(const std::string& name, const std::string& title, int res, bool stop,
                      const std::string& url = "", const std::string& body = "<dd>body</dd>") {
    TrackedThreadRecord r;
    r.header.title = title;
    r.header.thread_url = url;
    r.header.res_count = static_cast<std::uint16_t>(res);
    r.header.stop_flag = stop;
    r.body = body;
    ASSERT_TRUE(WriteTrackedRecord(name, r));
  }

  // As a member it exists before SetUp creates the data folders and lasts until after TearDown
  // runs.
  test::ScratchDir scratch_;
};

// With no record files, each kind still yields a listing that carries its kind, with no rows.
TEST_F(ListViewsTest, NothingFoundListsNothing) {
  for (ListKind kind : {ListKind::Boards, ListKind::Threads, ListKind::Cache}) {
    const Listing listing = ListEntries(kind);
    EXPECT_EQ(listing.kind, kind);
    EXPECT_TRUE(listing.rows.empty());
  }
}

TEST_F(ListViewsTest, BoardLinesShowKeywordsAndNgWords) {
  Board("20090105070305042.ita", "T", {"A", "", "B"}, {"", "C"});
  Board("20090105070305043.ita", "T", {"K"});
  Board("20080101000000000.ita", "板", {"あ", "い", "う", "え"}, {"お", "か"});
  const Listing listing = ListEntries(ListKind::Boards);
  // Oldest stamp first, whatever order the folder lists them in.
  EXPECT_EQ(Files(listing),
            (std::vector<std::string>{"20080101000000000.ita", "20090105070305042.ita", "20090105070305043.ita"}));
  // Blank slots are skipped, keywords show as (k) and NG words as (-w). For example, {"A","","B"}
  // and {"","C"} become "T(A)(B)(-C)".
  EXPECT_EQ(Lines(listing), (std::vector<std::string>{"板(あ)(い)(う)(え)(-お)(-か)", "T(A)(B)(-C)", "T(K)"}));
  // Board rows carry no thread address.
  EXPECT_EQ(listing.rows[0].thread_url, "");
}

TEST_F(ListViewsTest, RegistrationLinesAreTitlesWithTheirThreads) {
  Registration("20090105070305042.sure", "登録スレ", kUrlA);
  // The file is still listed, and its row shows an empty line.
  test::WriteNative("Cache/20090105070305043.sure", "");  // unreadable as a record: an empty title
  const Listing listing = ListEntries(ListKind::Threads);
  EXPECT_EQ(Files(listing), (std::vector<std::string>{"20090105070305042.sure", "20090105070305043.sure"}));
  EXPECT_EQ(Lines(listing), (std::vector<std::string>{"登録スレ", ""}));
  // RowOfThread gives the row index, or -1 when no row has that address.
  EXPECT_EQ(RowOfThread(listing, kUrlA), 0);
  EXPECT_EQ(RowOfThread(listing, kUrlB), -1);
}

TEST_F(ListViewsTest, StoppedThreadsAreNotListed) {
  Tracked("20090105070305041.cch", "一", 12, false, kUrlA);
  Tracked("20090105070305042.cch", "二", 5, true, kUrlB);
  // 65535, the largest uint16, is listed intact as the response count.
  Tracked("20090105070305043.cch", "三", 65535, false, kUrlB + "x");
  const Listing listing = ListEntries(ListKind::Cache);
  EXPECT_EQ(Files(listing), (std::vector<std::string>{"20090105070305041.cch", "20090105070305043.cch"}));
  EXPECT_EQ(Lines(listing), (std::vector<std::string>{"一(12)", "三(65535)"}));
  // A stopped thread's address names no row.
  EXPECT_EQ(RowOfThread(listing, kUrlB), -1);
  EXPECT_EQ(RowOfThread(listing, kUrlB + "x"), 1);
}

TEST_F(ListViewsTest, OnlyRecordNamesOfAStampsLengthAreListed) {
  // Only the 17-character stamp is kept. "x" is too short and the 18-character stamp is too long,
  // so both are skipped.
  Tracked("20090105070305041.cch", "ok", 1, false);
  Tracked("x.cch", "odd", 1, false);
  Tracked("200901050703050420.cch", "long", 1, false);
  EXPECT_EQ(Lines(ListEntries(ListKind::Cache)), (std::vector<std::string>{"ok(1)"}));
}

// Each list with two rows: the second removed by its index, then an index past the end and
// one before the start, which remove nothing; an empty list says so.
TEST_F(ListViewsTest, RemoveTakesTheRowAtTheIndexOfEachList) {
  struct Case {
    ListKind kind;
    std::function<void()> write_two;
    std::function<void()> expect_second_removed;
  };
  // Every case writes two records of its kind and then checks what removing the second one leaves
  // on disk.
  const std::vector<Case> cases = {
      {ListKind::Boards,
       [] {
         Board("20090105070305001.ita", "A", {"a"});
         Board("20090105070305002.ita", "B", {"b"});
       },
       [] {
         EXPECT_TRUE(test::ExistsNative("Cache/20090105070305001.ita"));
         EXPECT_FALSE(test::ExistsNative("Cache/20090105070305002.ita"));
       }},
      {ListKind::Threads,
       [] {
         // The tracked list's text is the addresses joined with no separator.
         SetTrackedListText(kUrlA + kUrlB);
         Registration("20090105070305001.sure", "A", kUrlA);
         Registration("20090105070305002.sure", "B", kUrlB);
       },
       [] {
         EXPECT_TRUE(test::ExistsNative("Cache/20090105070305001.sure"));
         EXPECT_FALSE(test::ExistsNative("Cache/20090105070305002.sure"));
         // The registration's thread is no longer tracked; the other one still is.
         EXPECT_EQ(TrackedListText(), kUrlA);
       }},
      {ListKind::Cache,
       [] {
         Tracked("20090105070305001.cch", "A", 1, false, kUrlA);
         // The body is "<dt>1</dt>" (10 bytes), a NUL, then "junk". The explicit length 15 keeps
         // the bytes after the NUL in what is written.
         Tracked("20090105070305002.cch", "B", 2, false, kUrlB, std::string("<dt>1</dt>\0junk", 15));
       },
       [] {
         // Only marked to stop, its body kept up to its first NUL: the patrol ends it later.
         auto stored = TrackedThreadRecord::Parse(test::ReadNative("Cache/20090105070305002.cch"));
         ASSERT_TRUE(stored.has_value());
         EXPECT_EQ(stored->header.stop_flag, true);
         EXPECT_EQ(stored->header.title, "B");
         EXPECT_EQ(stored->body, "<dt>1</dt>");
         auto other = TrackedThreadRecord::Parse(test::ReadNative("Cache/20090105070305001.cch"));
         ASSERT_TRUE(other.has_value());
         EXPECT_EQ(other->header.stop_flag, false);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Each case gets a fresh scratch folder, so one kind's records never appear in the next case's
    // listing. The data folders are created again inside it.
    test::ScratchDir folder;
    CreateDataFolders();
    // An empty listing answers NothingListed even for index 0.
    EXPECT_EQ(RemoveEntry(ListEntries(c.kind), 0), Removal::NothingListed);
    c.write_two();
    const Listing listing = ListEntries(c.kind);
    ASSERT_EQ(listing.rows.size(), 2u);
    // Index 2 is one past the end and -1 is before the start. Both answer NoSuchRow, and the next
    // line confirms that both rows stay.
    for (int index : {2, -1}) EXPECT_EQ(RemoveEntry(listing, index), Removal::NoSuchRow) << index;
    EXPECT_EQ(ListEntries(c.kind).rows.size(), 2u);
    // The index refers to the listing made before the removal, so the row left afterwards must be
    // that listing's first row.
    EXPECT_EQ(RemoveEntry(listing, 1), Removal::Removed);
    c.expect_second_removed();
    const Listing after = ListEntries(c.kind);
    ASSERT_EQ(after.rows.size(), 1u);
    EXPECT_EQ(after.rows[0].line, listing.rows[0].line);
  }
}

// Removing a registration ends its thread's tracking the way the tracked list's removal does:
// its record (and only that one) is marked to stop and leaves the tracked list, the address
// stays listed until the patrol ends the record, so registering it again is refused meanwhile.
TEST_F(ListViewsTest, RemovingARegistrationStopsItsTrackedRecord) {
  // Each .sure registration has a user-origin .cch record whose link_file names it. Only the one
  // for kUrlA is removed.
  SetTrackedListText(kUrlA + kUrlB);
  Registration("20090105070305001.sure", "A", kUrlA);
  Registration("20090105070305003.sure", "B", kUrlB);
  // Every record made here gets its own address and names its registration through link_file.
  auto user_record = [](const std::string& name, const std::string& url, const std::string& sure) {
    TrackedThreadRecord r;
    r.header.title = "T";
    r.header.thread_url = url;
    r.header.link_file = sure;
    r.header.origin = ThreadOrigin::User;
    r.body = "<dd>body</dd>";
    ASSERT_TRUE(WriteTrackedRecord(name, r));
  };
  user_record("20090105070305002.cch", kUrlA, "20090105070305001.sure");
  user_record("20090105070305004.cch", kUrlB, "20090105070305003.sure");
  ASSERT_EQ(ListEntries(ListKind::Cache).rows.size(), 2u);

  const Listing listing = ListEntries(ListKind::Threads);
  // The row is found by address instead of a fixed index, so the test does not depend on how the
  // registrations are ordered.
  ASSERT_EQ(RemoveEntry(listing, RowOfThread(listing, kUrlA)), Removal::Removed);
  EXPECT_FALSE(test::ExistsNative("Cache/20090105070305001.sure"));
  const auto stopped = ReadTrackedHeader("20090105070305002.cch");
  ASSERT_TRUE(stopped.has_value());
  EXPECT_TRUE(stopped->stop_flag);
  // The other registration's record keeps running.
  EXPECT_FALSE(ReadTrackedHeader("20090105070305004.cch")->stop_flag);
  // Once stopped, the record drops out of the Cache listing, so its address finds no row there.
  EXPECT_EQ(RowOfThread(ListEntries(ListKind::Cache), kUrlA), -1);
  // With a tracked record present, the text still holds both addresses right after the removal.
  EXPECT_EQ(TrackedListText(), kUrlA + kUrlB);
}

// --- ita.bbs ---

std::string Entry(const std::string& title, const std::string& url) {
  // Builds one ita.bbs entry's bytes from a title and a board address.
  BoardListEntry e;
  e.board_title = title;
  e.board_url = url;
  return e.Bytes();
}

TEST(BoardList, LookupsByAddressAndByTitle) {
  test::ScratchDir scratch;
  CreateDataFolders();
  // Without ita.bbs, loading fails and no address finds a title.
  EXPECT_FALSE(LoadBoardList());
  EXPECT_FALSE(BoardTitleOf("http://a.2ch.net/news/"));

  std::string list = Entry("ニュース", "http://a.2ch.net/news/") + Entry("ソフト", "http://b.2ch.net/soft/");
  // The 46 trailing bytes follow the two entries, and the loaded text keeps all 250 bytes.
  test::WriteNative("Cache/ita.bbs", list + std::string(46, 'x'));  // 250 bytes: two entries
  auto loaded = LoadBoardList();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), 250u);

  EXPECT_EQ(BoardTitleOf("http://b.2ch.net/soft/"), "ソフト");
  // Addresses must match exactly: a change in letter case or a missing trailing slash finds
  // nothing.
  EXPECT_FALSE(BoardTitleOf("http://B.2ch.net/soft/"));  // case counts
  EXPECT_FALSE(BoardTitleOf("http://b.2ch.net/soft"));

  std::string url;
  EXPECT_TRUE(FindBoardByTitle(*loaded, "ソフト", url));
  EXPECT_EQ(url, "http://b.2ch.net/soft/");
  // On a failed lookup, url keeps whatever it held before.
  url = "unchanged";
  EXPECT_FALSE(FindBoardByTitle(*loaded, "ｿﾌﾄ", url));  // width counts
  EXPECT_FALSE(FindBoardByTitle(*loaded, "ソフ", url));
  EXPECT_EQ(url, "unchanged");
  // A 101-byte prefix holds no whole entry, so even the first title is not found.
  EXPECT_FALSE(FindBoardByTitle(loaded->substr(0, 101), "ニュース", url));  // no whole entry
  EXPECT_FALSE(FindBoardByTitle("", "ニュース", url));
}

}  // namespace
}  // namespace pio
