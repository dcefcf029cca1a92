#include "maint/ng_filter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "maint/maint_jobs.h"
#include "platform/fs.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "support/recording_ui.h"
#include "support/scratch_dir.h"
#include "ui/control_ids.h"

namespace pio {
namespace {

class NgFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDataFolders();
    ReplaceSettings(NewSettingsBlock());
    LoadNgList();
    TakeLog();
  }
  void TearDown() override {
    ReplaceSettings(NewSettingsBlock());
    LoadNgList();
  }
  std::string TakeLog() { return window.TakeText(ui::Slot::Main, main_ids::kLog); }
  test::ScratchDir scratch;
  test::RecordingUi window;
};

TEST_F(NgFilterTest, RegistersTheLengthOfEveryFileInNg) {
  test::WriteNative("NG/a.jpg", std::string(1000, 'a'));
  test::WriteNative("NG/b.jpg", std::string(2000, 'b'));
  test::WriteNative("NG/c.gif", std::string(1000, 'c'));
  EXPECT_TRUE(platform::MakeDirectory("NG\\sub"));  // a folder is no NG file
  UpdateNgList();

  std::string file = test::ReadNative("Cache/gyaaaaa.ng");
  ASSERT_EQ(file.size(), 12u);
  int thousands = 0, two_thousands = 0;
  for (std::size_t i = 0; i < 12; i += 4) {
    std::uint32_t v = static_cast<unsigned char>(file[i]) | static_cast<unsigned char>(file[i + 1]) << 8 |
                      static_cast<unsigned char>(file[i + 2]) << 16 |
                      static_cast<std::uint32_t>(static_cast<unsigned char>(file[i + 3])) << 24;
    thousands += v == 1000;
    two_thousands += v == 2000;
  }
  EXPECT_EQ(thousands, 2);
  EXPECT_EQ(two_thousands, 1);
  EXPECT_EQ(NgEntryCount(), 3);
  EXPECT_EQ(Settings().ng_count, 3);
  EXPECT_EQ(TakeLog(), "NGファイルデータ更新...3件登録。\r\n");
  EXPECT_TRUE(IsNgSize(2000));
  EXPECT_TRUE(IsNgSize(1000));
  EXPECT_FALSE(IsNgSize(1999));
  EXPECT_FALSE(IsNgSize(0));
}

TEST_F(NgFilterTest, RegisteredLengthsSurviveARestart) {
  test::WriteNative("NG/a.jpg", std::string(2000, 'a'));
  test::WriteNative("NG/empty.png", "");
  UpdateNgList();
  EXPECT_TRUE(SaveSettings());

  // A new run: the block and the list come back from Cache\ alone.
  ReplaceSettings(NewSettingsBlock());
  LoadNgList();
  EXPECT_FALSE(IsNgSize(2000));
  ASSERT_NE(LoadSettings(), SettingsLoad::Missing);
  LoadNgList();
  EXPECT_EQ(NgEntryCount(), 2);
  EXPECT_TRUE(IsNgSize(2000));
  EXPECT_TRUE(IsNgSize(0));  // an empty file counts, with length 0
}

TEST_F(NgFilterTest, AnEmptyNgFolderClearsTheList) {
  test::WriteNative("NG/a.jpg", std::string(2000, 'a'));
  UpdateNgList();
  platform::DeleteFile("NG\\a.jpg");
  TakeLog();
  UpdateNgList();

  EXPECT_FALSE(test::ExistsNative("Cache/gyaaaaa.ng"));
  EXPECT_EQ(NgEntryCount(), 0);
  EXPECT_EQ(Settings().ng_count, 0);
  EXPECT_EQ(TakeLog(), "NGファイルデータ更新...0件登録。\r\n");
  EXPECT_FALSE(IsNgSize(2000));
}

TEST_F(NgFilterTest, AMissingNgFolderTurnsFilteringOffAndKeepsTheFile) {
  test::WriteNative("NG/a.jpg", std::string(2000, 'a'));
  UpdateNgList();
  platform::RemoveTree("NG");
  TakeLog();
  UpdateNgList();

  EXPECT_EQ(TakeLog(), "NGファイルデータ更新...登録無し\r\n");
  EXPECT_EQ(test::ReadNative("Cache/gyaaaaa.ng").size(), 4u);
  EXPECT_EQ(Settings().ng_count, 0);
  EXPECT_FALSE(IsNgSize(2000));
}

TEST_F(NgFilterTest, ACountAboveTheFileNeverReadsPastItsEntries) {
  std::string one_entry("\xD0\x07\0\0", 4);  // 2000
  EXPECT_TRUE(WriteDataFile(FOLDER_CACHE, kNgListFile, one_entry, 0));
  ChangeSettings([](SettingsBlock& b) { b.ng_count = 50; });
  LoadNgList();
  EXPECT_EQ(NgEntryCount(), 1);
  EXPECT_TRUE(IsNgSize(2000));
  EXPECT_FALSE(IsNgSize(0));

  DeleteDataFile(FOLDER_CACHE, kNgListFile);
  LoadNgList();
  EXPECT_EQ(NgEntryCount(), 0);
  EXPECT_FALSE(IsNgSize(2000));
}

// Checks on another thread while the list is rebuilt again and again: each check sees one
// whole list (the file for size 777 is in every version, so it must always match).
TEST_F(NgFilterTest, ChecksDuringAnUpdateSeeOneWholeList) {
  test::WriteNative("NG/keep.jpg", std::string(777, 'k'));
  UpdateNgList();
  std::atomic<bool> done{false};
  std::atomic<int> misses{0};
  std::thread checker([&] {
    while (!done.load()) {
      if (!IsNgSize(777)) misses.fetch_add(1);
    }
  });
  for (int round = 0; round < 30; ++round) {
    test::WriteNative("NG/extra" + std::to_string(round % 3) + ".jpg", std::string(100 + round, 'x'));
    UpdateNgList();
  }
  done.store(true);
  checker.join();
  EXPECT_EQ(misses.load(), 0);
  EXPECT_EQ(NgEntryCount(), 4);
}

// The console subcommand changes the count in the settings block in memory: the program
// that runs it (a resident, or `pio update-ng` on its own) saves the block, so a resident's
// block is never overwritten from the file (tests/console/binaries check Setting.ini).
TEST_F(NgFilterTest, ConsoleUpdateSetsTheCountInTheSettingsBlock) {
  test::WriteNative("NG/a.jpg", std::string(2000, 'a'));
  test::WriteNative("NG/b.jpg", std::string(3000, 'b'));
  ChangeSettings([](SettingsBlock& b) { b.handle = "kept"; });
  EXPECT_EQ(ConsoleUpdateNg(), 0);
  EXPECT_TRUE(TakeLog().ends_with("NGファイルデータ更新...2件登録。\r\n"));

  EXPECT_EQ(Settings().ng_count, 2);
  EXPECT_EQ(Settings().handle, "kept");
  EXPECT_FALSE(test::ExistsNative("Cache/Setting.ini"));
  EXPECT_EQ(test::ReadNative("Cache/gyaaaaa.ng").size(), 8u);
}

}  // namespace
}  // namespace pio
