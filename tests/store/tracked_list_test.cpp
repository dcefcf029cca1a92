/*
 * Tests the tracked address list, which is a single text of addresses joined with no separator.
 * Membership is the substring test on that text. Each add, remove or replace that takes effect
 * posts TM_URLS_CHANGED to NagatoYuki, while a failed change only logs. The tests cover saving and
 * loading Cache/AllUrl.txt, concurrent changes, claims that stay out of the file until finished,
 * and reconciling the list against record files. The list is global, so each test clears it and
 * drains posts and log first.
 */
#include "store/tracked_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "runtime/messages.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/text.h"
#include "support/runtime_stand_in.h"
#include "support/scratch_dir.h"
#include "support/test_services.h"

namespace pio {
namespace {

// Each test address is 29 bytes with seven slashes, the same shape as the generated ones below.
const std::string kA = "http://h/test/read.cgi/b/111/";
const std::string kB = "http://h/test/read.cgi/b/222/";

class TrackedListTest : public ::testing::Test {
 protected:
  // Clearing the list and draining the posted messages and log leaves every count in a test to its
  // own calls.
  void SetUp() override {
    CreateDataFolders();
    SetTrackedListText("");
    test::TakePosted();
    test::TakeLog();
  }
  // The list is shared by the whole process, so it is emptied for the next test.
  void TearDown() override { SetTrackedListText(""); }

  // Drains every posted message and counts only the URL-change notices to NagatoYuki. A bare call
  // serves to reset the count.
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
  // Dropping the last slash still matches, because membership is a substring test rather than a
  // whole-entry match.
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
  EXPECT_TRUE(SaveTrackedList());
  // Duplicates are written as they are, in order.
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), kA + kB + kA);
  RemoveTracked(kA);
  // Removal deletes only the first occurrence, so the later kA stays tracked.
  EXPECT_EQ(TrackedListText(), kB + kA);
  EXPECT_TRUE(IsTracked(kA));
}

TEST_F(TrackedListTest, RemovingAMissingAddressOnlyLogs) {
  AddTracked(kA);
  // Discards the add's notice, so that the 0 below belongs to the failed removal alone.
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
  EXPECT_TRUE(SaveTrackedList());
  // An empty list still writes an empty file.
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), "");

  AddTracked(kA);
  AddTracked(kB);
  EXPECT_TRUE(SaveTrackedList());
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), kA + kB);

  SetTrackedListText("");
  // Loading keeps the file's order exactly, here B before A.
  test::WriteNative("Cache/AllUrl.txt", kB + kA);
  LoadTrackedList();
  EXPECT_EQ(TrackedListText(), kB + kA);
}

TEST_F(TrackedListTest, ConcurrentChangesLoseNothing) {
  constexpr int kThreads = 4, kEach = 200;
  // Numbers are unique across threads: thread 1, item 5 gives 100005.
  auto url = [](int t, int i) { return "http://h/test/read.cgi/b/" + NumberText(t * 100000 + i) + "/"; };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(test::WiredThread([&, t] {
      for (int i = 0; i < kEach; ++i) {
        AddTracked(url(t, i));
        // Each odd step removes the even address just added, so only odd-indexed addresses
        // survive.
        if (i % 2 == 1) RemoveTracked(url(t, i - 1));  // removes what this thread added
        // The answer is discarded, and the call only runs reads alongside the other threads'
        // writes.
        IsTracked(url(t, i));
        if (i % 50 == 0) {
          // Saves are made while other threads keep changing the list.
          EXPECT_TRUE(SaveTrackedList());
        }
      }
    }));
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
  // The text's length matches the kept addresses exactly, so nothing was lost or doubled.
  EXPECT_EQ(list.size(), want_size);
  // Each kept address has seven slashes: 7 × 4 × 200 / 2 = 2800.
  EXPECT_EQ(CountChar(list, "/"), 7 * kThreads * kEach / 2);
  EXPECT_EQ(test::TakeLog(), "");
  // Per thread there are 200 adds and 100 removes, giving 300 notices, and 1200 for four threads.
  EXPECT_EQ(UrlsChangedPosts(), kThreads * kEach * 3 / 2);

  EXPECT_TRUE(SaveTrackedList());
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), list);
}

// The absence check and the add must happen as one step. Otherwise two threads could both see an
// address missing and both add it.
TEST_F(TrackedListTest, AddIfAbsentLetsExactlyOneOfManyThreadsAddAnAddress) {
  constexpr int kThreads = 4, kUrls = 200;
  auto url = [](int i) { return "http://h/test/read.cgi/b/" + NumberText(1000 + i) + "/"; };
  std::vector<std::atomic<int>> wins(kUrls);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.push_back(test::WiredThread([&] {
      for (int i = 0; i < kUrls; ++i)
        if (AddTrackedIfAbsent(url(i))) ++wins[i];
    }));
  }
  for (std::thread& th : threads) th.join();

  std::size_t want_size = 0;
  for (int i = 0; i < kUrls; ++i) {
    EXPECT_EQ(wins[i].load(), 1) << url(i);
    want_size += url(i).size();
  }
  EXPECT_EQ(TrackedListText().size(), want_size);
  // Only the winning add of each address posts, so 200 notices are counted.
  EXPECT_EQ(UrlsChangedPosts(), kUrls);

  // Absent means what IsTracked means: a prefix of a listed address is present.
  EXPECT_FALSE(AddTrackedIfAbsent(url(0).substr(0, url(0).size() - 1)));
  // kA is not listed yet, so it is added and posts one notice.
  EXPECT_TRUE(AddTrackedIfAbsent(kA));
  EXPECT_EQ(TrackedListText().size(), want_size + kA.size());
  EXPECT_EQ(UrlsChangedPosts(), 1);
}

// The index answers "is it tracked" for a well-formed address without searching the text;
// whatever the text holds (addresses cut or glued together, stray slashes, an address whose
// end is the start of the next), every answer is the plain substring test's.
TEST_F(TrackedListTest, EveryAnswerIsTheSubstringTestsThroughRandomChanges) {
  // A fixed seed makes every failing step reproducible.
  std::mt19937 random(20090105);
  const std::vector<std::string> parts = {kA,
                                          kB,
                                          "http://h/test/read.cgi/b/1/",
                                          "http://h/test/read.cgi/b/12/",
                                          "http://h/test/",
                                          "read.cgi/b/111/",
                                          "/",
                                          "http://",
                                          "h",
                                          "ttp://h/test/read.cgi/b/222/",
                                          "http://h/test/read.cgi/b/111"};
  // Queries: the parts themselves and pieces of the current text.
  auto check = [&](const std::string& text, int step) {
    std::vector<std::string> queries = parts;
    for (int i = 0; i < 20 && !text.empty(); ++i) {
      std::size_t at = random() % text.size();
      // Reaching the seventh slash from a random point gives a piece about one address long. A
      // piece running into the text's end is kept whole.
      std::size_t end = text.find('/', at);
      for (int k = 0; k < 6 && end != std::string::npos; ++k) end = text.find('/', end + 1);
      queries.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at));
      std::size_t scheme = text.find("http://", at);
      if (scheme != std::string::npos) queries.push_back(text.substr(scheme, 36));
    }
    for (const std::string& q : queries)
      ASSERT_EQ(IsTracked(q), text.find(q) != std::string::npos) << "step " << step << " query " << q << " in " << text;
  };
  std::string model;
  for (int step = 0; step < 600; ++step) {
    const std::string& part = parts[random() % parts.size()];
    // Adds take half the steps, so the list tends to grow.
    switch (random() % 4) {
      case 0:
      case 1:
        AddTracked(part);
        model += part;
        break;
      case 2:
        // Removal is tried only when the model holds the part. Both sides then remove the first
        // occurrence.
        if (std::size_t at = model.find(part); at != std::string::npos) {
          RemoveTracked(part);
          model.erase(at, part.size());
        }
        break;
      case 3: {
        const std::string& with = parts[random() % parts.size()];
        std::size_t at = model.find(part);
        // ReplaceTracked reports whether the part was found and swaps only its first occurrence.
        EXPECT_EQ(ReplaceTracked(part, with), at != std::string::npos);
        if (at != std::string::npos) model.replace(at, part.size(), with);
        break;
      }
    }
    // The text must equal the model byte for byte after every step, before any answer is checked.
    ASSERT_EQ(TrackedListText(), model);
    check(model, step);
    // Six times, at steps 99 through 599, the list is saved and reloaded.
    if (step % 100 == 99) {
      EXPECT_TRUE(SaveTrackedList());
      LoadTrackedList();  // a list read from the file answers the same
      check(model, step);
    }
  }
  test::TakeLog();
}

// kA occurs twice, so replacing swaps only the first and keeps the position and the rest.
TEST_F(TrackedListTest, ReplaceSwapsTheFirstOccurrenceInPlace) {
  const std::string kC = "http://new/test/read.cgi/b/111/";
  AddTracked(kA);
  AddTracked(kB);
  AddTracked(kA);
  UrlsChangedPosts();
  EXPECT_TRUE(ReplaceTracked(kA, kC));
  EXPECT_EQ(TrackedListText(), kC + kB + kA);
  EXPECT_EQ(UrlsChangedPosts(), 1);
  // A replacement with nothing to swap returns false, leaves the text alone and posts nothing.
  EXPECT_FALSE(ReplaceTracked("http://h/test/read.cgi/b/999/", kC));
  EXPECT_EQ(TrackedListText(), kC + kB + kA);
  EXPECT_EQ(UrlsChangedPosts(), 0);
  EXPECT_EQ(test::TakeLog(), "");
}

TEST_F(TrackedListTest, SaveIfChangedWritesOnlyAfterAChange) {
  LoadTrackedList();
  // A freshly loaded list has no change, so no file is created.
  EXPECT_FALSE(SaveTrackedListIfChanged());
  EXPECT_FALSE(test::ExistsNative("Cache/AllUrl.txt"));
  AddTracked(kA);
  EXPECT_TRUE(SaveTrackedListIfChanged());
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), kA);
  // Overwriting the file shows that a later call with no change does not write.
  test::WriteNative("Cache/AllUrl.txt", "untouched");
  EXPECT_FALSE(SaveTrackedListIfChanged());
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), "untouched");
  RemoveTracked(kA);
  // A removal counts as a change, and the save writes an empty file.
  EXPECT_TRUE(SaveTrackedListIfChanged());
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), "");
}

// Between the claim and the record's write the address must not reach the file: a kill there
// would leave it listed with no record, and the thread would never be tracked.
TEST_F(TrackedListTest, AClaimedAddressIsSavedOnlyOnceItsClaimEnds) {
  AddTracked(kA);
  EXPECT_TRUE(SaveTrackedListIfChanged());
  UrlsChangedPosts();
  {
    TrackedClaim claim(kB);
    ASSERT_TRUE(claim);
    // While claimed, kB answers as tracked but is neither saved nor announced.
    EXPECT_TRUE(IsTracked(kB));
    EXPECT_FALSE(TrackedClaim(kB));  // a second claimer loses
    // The text holds kB, yet nothing counts as a change to save while the claim is open.
    EXPECT_FALSE(SaveTrackedListIfChanged());
    EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), kA);
    EXPECT_EQ(UrlsChangedPosts(), 0);
    claim.Finish();
    EXPECT_EQ(UrlsChangedPosts(), 1);
  }
  // Ending the scope after Finish adds no second notice.
  EXPECT_EQ(UrlsChangedPosts(), 0);  // finished once
  EXPECT_TRUE(SaveTrackedListIfChanged());
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), kA + kB);
}

// After a kill the saved list can lack threads whose records were written; the start adds
// them back (any case of the ".cch" suffix), once, and saves the list. A record the list
// deletion stopped, or a registered thread whose registration was deleted, stays out: its
// address left the list on purpose.
TEST_F(TrackedListTest, ReconcileAddsTheAddressOfEveryRecordTheListLacks) {
  const std::string kC = "http://h/test/read.cgi/b/333/";
  // Writes a record with an address, a stop flag and an optional User registration file name. The
  // large body makes each record file big.
  auto record = [](const std::string& name, const std::string& address, int stop_flag = 0,
                   const std::string& registration = "") {
    TrackedThreadRecord r;
    r.header.thread_url = address;
    r.header.stop_flag = stop_flag != 0;
    if (!registration.empty()) {
      r.header.origin = ThreadOrigin::User;
      r.header.link_file = registration;
    }
    r.body = std::string(100000, 'x');
    ASSERT_TRUE(WriteTrackedRecord(name, r));
  };
  record("20090105070000001.cch", kA);
  record("20090105070000002.cch", kB);
  record("20090105070000003.CCH", kC);
  record("20090105070000004.cch", "");                                  // no address: nothing to add
  record("20090105070000006.cch", "http://h/test/read.cgi/b/666/", 1);  // deleted from the list
  record("20090105070000007.cch", "http://h/test/read.cgi/b/777/", 0, "20090105070000007.sure");  // gone
  record("20090105070000008.cch", kC, 0, "20090105070000008.sure");
  // Record 8's registration file exists, at the registration record's 336 bytes. Record 7's is
  // never written.
  test::WriteNative("Cache/20090105070000008.sure", std::string(336, '\0'));
  test::WriteNative("Cache/20090105070000005.cch", "short");  // not a record
  test::WriteNative("Cache/AllUrl.txt", kA);
  LoadTrackedList();
  UrlsChangedPosts();

  // Only kB and kC are added. kA is already listed, and kC from records 3 and 8 is added once.
  // Records 4 to 7 add nothing.
  EXPECT_EQ(ReconcileTrackedList(), 2);
  const std::string list = TrackedListText();
  // The new addresses follow kA; their order among themselves is not fixed.
  EXPECT_EQ(list.size(), (kA + kB + kC).size());
  EXPECT_EQ(list.substr(0, kA.size()), kA);
  EXPECT_TRUE(IsTracked(kB) && IsTracked(kC));
  EXPECT_FALSE(IsTracked("http://h/test/read.cgi/b/666/"));
  EXPECT_FALSE(IsTracked("http://h/test/read.cgi/b/777/"));
  // Reconcile saves the list itself.
  EXPECT_EQ(test::ReadNative("Cache/AllUrl.txt"), list);
  EXPECT_EQ(test::TakeLog(), "マスター、記録があるのに追跡リストから漏れてたスレを2本戻しておいたよ。\r\n");
  // One notice is posted for the whole reconcile, not one per address.
  EXPECT_EQ(UrlsChangedPosts(), 1);

  // A second run finds nothing missing, changes nothing and logs nothing.
  EXPECT_EQ(ReconcileTrackedList(), 0);
  EXPECT_EQ(TrackedListText(), list);
  EXPECT_EQ(test::TakeLog(), "");
}

}  // namespace
}  // namespace pio
