#include "app/list_views.h"

#include <gtest/gtest.h>

#include <vector>

#include "store/board_list.h"
#include "store/board_list_entry.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/registration_record.h"
#include "support/scratch_dir.h"
#include "support/ui_model.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

namespace pio {
namespace {

class ListViewsTest : public ::testing::Test {
 protected:
  void SetUp() override { CreateDataFolders(); }

  std::vector<std::string> Lines() { return ui_.ListItems(ui::Slot::Main, main_ids::kList); }
  int Selection() { return ui_.ListSelection(ui::Slot::Main, main_ids::kList); }

  static void Board(const std::string& name, const std::string& title, std::vector<std::string> keywords,
                    std::vector<std::string> ng = {}) {
    BoardRecord r;
    r.board_title = title;
    for (std::size_t i = 0; i < keywords.size(); ++i) r.keywords.at(i) = keywords[i];
    for (std::size_t i = 0; i < ng.size(); ++i) r.ng_words.at(i) = ng[i];
    ASSERT_TRUE(WriteTypedRecord(name, r));
  }
  static void Tracked(const std::string& name, const std::string& title, int res, bool stop) {
    TrackedThreadRecord r;
    r.header.SetText(tracked_record::title, title);
    r.header.SetU16(tracked_record::res_count, static_cast<std::uint16_t>(res));
    r.header.SetU8(tracked_record::stop_flag, stop ? 1 : 0);
    r.body = "<dd>body</dd>";
    ASSERT_TRUE(WriteTrackedRecord(name, r));
  }

  test::ScratchDir scratch_;
  test::TestUi ui_{false};
};

TEST_F(ListViewsTest, NothingFoundAddsNothing) {
  EXPECT_EQ(FillBoardView(), "");
  EXPECT_EQ(FillRegistrationView(), "");
  EXPECT_EQ(FillTrackedView(), "");
  EXPECT_TRUE(Lines().empty());
}

TEST_F(ListViewsTest, BoardLinesShowKeywordsAndNgWords) {
  Board("20090105070305042.ita", "T", {"A", "", "B"}, {"", "C"});
  Board("20090105070305043.ita", "T", {"K"});
  Board("20080101000000000.ita", "板", {"あ", "い", "う", "え"}, {"お", "か"});
  std::string data = FillBoardView();
  // Oldest stamp first, whatever order the folder lists them in.
  EXPECT_EQ(data, "20080101000000000.ita20090105070305042.ita20090105070305043.ita");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"板(あ)(い)(う)(え)(-お)(-か)", "T(A)(B)(-C)", "T(K)"}));
  EXPECT_EQ(Selection(), 0);
}

TEST_F(ListViewsTest, RegistrationLinesAreTitlesInTwentyTwoByteSlots) {
  RegistrationRecord r;
  r.title = "登録スレ";
  ASSERT_TRUE(WriteTypedRecord("20090105070305042.sure", r));
  test::WriteNative("Cache/20090105070305043.sure", "");  // unreadable as a record: an empty title
  EXPECT_EQ(FillRegistrationView(), "20090105070305042.sure20090105070305043.sure");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"登録スレ", ""}));
}

TEST_F(ListViewsTest, StoppedThreadsHaveNeitherLineNorSlot) {
  Tracked("20090105070305041.cch", "一", 12, false);
  Tracked("20090105070305042.cch", "二", 5, true);
  Tracked("20090105070305043.cch", "三", 65535, false);
  std::string data = FillTrackedView();
  EXPECT_EQ(data, "20090105070305041.cch20090105070305043.cch");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"一(12)", "三(65535)"}));
  // Entry i of the list box is the record in slot i.
  ASSERT_EQ(data.size(), 21 * Lines().size());
  EXPECT_EQ(data.substr(21, 21), "20090105070305043.cch");
  EXPECT_EQ(Selection(), 0);
}

TEST_F(ListViewsTest, NamesThatWouldShiftTheSlotsAreLeftOut) {
  Tracked("20090105070305041.cch", "ok", 1, false);
  Tracked("x.cch", "odd", 1, false);
  Tracked("200901050703050420.cch", "long", 1, false);
  EXPECT_EQ(FillTrackedView(), "20090105070305041.cch");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"ok(1)"}));
}

// --- ita.bbs ---

std::string Entry(const std::string& title, const std::string& url) {
  BoardListEntry e;
  e.board_title = title;
  e.board_url = url;
  return e.Bytes();
}

TEST(BoardList, LookupsByAddressAndByTitle) {
  test::ScratchDir scratch;
  CreateDataFolders();
  EXPECT_FALSE(LoadBoardList());
  EXPECT_FALSE(BoardTitleOf("http://a.2ch.net/news/"));

  std::string list = Entry("ニュース", "http://a.2ch.net/news/") + Entry("ソフト", "http://b.2ch.net/soft/");
  test::WriteNative("Cache/ita.bbs", list + std::string(46, 'x'));  // 250 bytes: two entries
  auto loaded = LoadBoardList();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->size(), 250u);

  EXPECT_EQ(BoardTitleOf("http://b.2ch.net/soft/"), "ソフト");
  EXPECT_FALSE(BoardTitleOf("http://B.2ch.net/soft/"));  // case counts
  EXPECT_FALSE(BoardTitleOf("http://b.2ch.net/soft"));

  std::string url;
  EXPECT_TRUE(FindBoardByTitle(*loaded, "ソフト", url));
  EXPECT_EQ(url, "http://b.2ch.net/soft/");
  url = "unchanged";
  EXPECT_FALSE(FindBoardByTitle(*loaded, "ｿﾌﾄ", url));  // width counts
  EXPECT_FALSE(FindBoardByTitle(*loaded, "ソフ", url));
  EXPECT_EQ(url, "unchanged");
  EXPECT_FALSE(FindBoardByTitle(loaded->substr(0, 101), "ニュース", url));  // no whole entry
  EXPECT_FALSE(FindBoardByTitle("", "ニュース", url));
}

}  // namespace
}  // namespace pio
