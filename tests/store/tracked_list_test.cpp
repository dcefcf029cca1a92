#include "store/tracked_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "app/messages.h"
#include "store/data_file.h"
#include "store/text.h"
#include "support/runtime_stand_in.h"
#include "support/scratch_dir.h"

namespace pio {
namespace {

const std::string kA = "http://h/test/read.cgi/b/111/";
const std::string kB = "http://h/test/read.cgi/b/222/";

class TrackedListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDataFolders();
    SetTrackedListText("");
    test::TakePosted();
    test::TakeLog();
  }
  void TearDown() override { SetTrackedListText(""); }

  static int UrlsChangedPosts() {
    int n = 0;
    for (const test::Posted& p : test::TakePosted())
      if (p.worker == Worker::NagatoYuki && p.msg == TM_URLS_CHANGED) ++n;
    return n;
  }
  test::ScratchDir scratch_;
};

TEST_F(TrackedListTest, AddTestRemoveWithSubstringMeaning) {
  AddTracked(kA);
  AddTracked(kB);
  EXPECT_EQ(UrlsChangedPosts(), 2);
  EXPECT_EQ(TrackedListText(), kA + kB);
  EXPECT_TRUE(IsTracked(kA));
  EXPECT_TRUE(IsTracked(kA.substr(0, kA.size() - 1)));  // a prefix of a tracked address
  EXPECT_FALSE(IsTracked("http://h/test/read.cgi/b/333/"));

  RemoveTracked(kA);
  EXPECT_EQ(UrlsChangedPosts(), 1);
  EXPECT_EQ(TrackedListText(), kB);
  EXPECT_EQ(test::TakeLog(), "");
}

TEST_F(TrackedListTest, DuplicatesAreKeptAndRemovedOneAtATime) {
  AddTracked(kA);
  AddTracked(kB);
  AddTracked(kA);
  SaveTrackedList();
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), kA + kB + kA);
  RemoveTracked(kA);
  EXPECT_EQ(TrackedListText(), kB + kA);
  EXPECT_TRUE(IsTracked(kA));
}

TEST_F(TrackedListTest, RemovingAMissingAddressOnlyLogs) {
  AddTracked(kA);
  UrlsChangedPosts();
  RemoveTracked(kB);
  EXPECT_EQ(TrackedListText(), kA);
  EXPECT_EQ(test::TakeLog(), "追跡URL削除部でエラー発生。\r\n");
  EXPECT_EQ(UrlsChangedPosts(), 0);
}

TEST_F(TrackedListTest, FileIsTheExactConcatenation) {
  LoadTrackedList();  // missing file: empty list, no message
  EXPECT_EQ(TrackedListText(), "");
  EXPECT_EQ(test::TakeLog(), "");
  SaveTrackedList();
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), "");

  AddTracked(kA);
  AddTracked(kB);
  SaveTrackedList();
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), kA + kB);

  SetTrackedListText("");
  test::WriteNative("Cache/AllUrl.txt", kB + kA);
  LoadTrackedList();
  EXPECT_EQ(TrackedListText(), kB + kA);
}

TEST_F(TrackedListTest, ConcurrentChangesLoseNothing) {
  constexpr int kThreads = 4, kEach = 200;
  auto url = [](int t, int i) { return "http://h/test/read.cgi/b/" + NumberText(t * 100000 + i) + "/"; };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        AddTracked(url(t, i));
        if (i % 2 == 1) RemoveTracked(url(t, i - 1));  // removes what this thread added
        IsTracked(url(t, i));
        if (i % 50 == 0) SaveTrackedList();
      }
    });
  }
  for (std::thread& th : threads) th.join();

  std::string list = TrackedListText();
  std::size_t want_size = 0;
  for (int t = 0; t < kThreads; ++t)
    for (int i = 0; i < kEach; ++i) {
      bool kept = i % 2 == 1;
      EXPECT_EQ(IsTracked(url(t, i)), kept) << url(t, i);
      if (kept) want_size += url(t, i).size();
    }
  EXPECT_EQ(list.size(), want_size);
  EXPECT_EQ(CountChar(list, "/"), 7 * kThreads * kEach / 2);
  EXPECT_EQ(test::TakeLog(), "");
  EXPECT_EQ(UrlsChangedPosts(), kThreads * kEach * 3 / 2);

  SaveTrackedList();
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), list);
}

TEST_F(TrackedListTest, AddIfAbsentLetsExactlyOneOfManyThreadsAddAnAddress) {
  constexpr int kThreads = 4, kUrls = 200;
  auto url = [](int i) { return "http://h/test/read.cgi/b/" + NumberText(1000 + i) + "/"; };
  std::vector<std::atomic<int>> wins(kUrls);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kUrls; ++i)
        if (AddTrackedIfAbsent(url(i))) ++wins[i];
    });
  }
  for (std::thread& th : threads) th.join();

  std::size_t want_size = 0;
  for (int i = 0; i < kUrls; ++i) {
    EXPECT_EQ(wins[i].load(), 1) << url(i);
    want_size += url(i).size();
  }
  EXPECT_EQ(TrackedListText().size(), want_size);
  EXPECT_EQ(UrlsChangedPosts(), kUrls);

  // Absent means what IsTracked means: a prefix of a listed address is present.
  EXPECT_FALSE(AddTrackedIfAbsent(url(0).substr(0, url(0).size() - 1)));
  EXPECT_TRUE(AddTrackedIfAbsent(kA));
  EXPECT_EQ(TrackedListText().size(), want_size + kA.size());
  EXPECT_EQ(UrlsChangedPosts(), 1);
}

}  // namespace
}  // namespace pio
