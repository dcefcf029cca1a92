/*
 * Tests that IsPlainName accepts only names that can stand as one folder name, and that
 * NextPartNumber returns the lowest free part number for a name under Save. The fixture creates
 * the data folders in SetUp. The NUL case runs its search on a detached thread and polls, so a
 * search that never ends fails the test instead of hanging it.
 */
#include "store/folder_names.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/fs.h"
#include "store/data_file.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

TEST(IsPlainName, AcceptsOneFolderNameOnly) {
  for (const char* good : {"スレタイ", "ソフト表示", "a.b", "ﾊﾟｰﾄ2", "Part 1 (x)", "COM0", "console"})
    EXPECT_TRUE(IsPlainName(good)) << good;
  std::string too_long(102, 'a');  // the record's folder field holds 101 bytes
  for (const std::string& bad :
       {std::string(),       std::string("."),         std::string(".."),   std::string("../up"),
        std::string("a/b"),  std::string("a\\b"),      std::string("a:b"),  std::string("a*b"),
        std::string("a?b"),  std::string("a\"b"),      std::string("a<b"),  std::string("a>b"),
        std::string("a|b"),  std::string("tab\there"), std::string("dot."), std::string("space "),
        std::string("CON"),  std::string("nul.txt"),   std::string("lpt1"), too_long,
        std::string("\x83"), std::string("a\x83\x20")})
    EXPECT_FALSE(IsPlainName(bad)) << bad;
  // 101 bytes is the longest name accepted, one byte shorter than too_long.
  EXPECT_TRUE(IsPlainName(std::string(101, 'a')));
}

class FolderNamesTest : public ::testing::Test {
 protected:
  // Members are built before SetUp runs, so the scratch directory exists when CreateDataFolders is
  // called.
  test::ScratchDir scratch;
  void SetUp() override { CreateDataFolders(); }
};

TEST_F(FolderNamesTest, NextPartNumberFindsTheFirstFreeNumber) {
  EXPECT_EQ(NextPartNumber("x"), 0);
  EXPECT_TRUE(platform::MakeDirectory("Save\\x"));
  EXPECT_EQ(NextPartNumber("x"), 1);
  EXPECT_TRUE(platform::MakeDirectory("Save\\xPart_1"));
  EXPECT_TRUE(platform::MakeDirectory("Save\\xPart_3"));
  // Part_1 and Part_3 are taken, so the gap at 2 is returned, not 4.
  EXPECT_EQ(NextPartNumber("x"), 2);
}

// A name holding a NUL names no folder: the search for a free number ends at once.
TEST_F(FolderNamesTest, NextPartNumberOfANameWithANulEnds) {
  EXPECT_TRUE(platform::MakeDirectory("Save\\a"));
  std::atomic<int> result{-1};
  std::thread([&result] { result = NextPartNumber(std::string("a\0b", 3)); }).detach();
  // Polls for up to 30 seconds (3000 × 10 ms). result stays -1 while the search is still running.
  for (int i = 0; i < 3000 && result < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace pio
