// What one visit may spend on linked files: the visit's time limit reaches into each download,
// saving stops short of the low-disk reserve and at the per-visit cap, and the posts after the
// one that ran out wait for the next visit.
#include "patrol/visit_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <string>
#include <thread>

#include "maint/maint_jobs.h"
#include "patrol/convert.h"
#include "patrol_fixture.h"
#include "platform/fs.h"
#include "runtime/disk_space.h"
#include "runtime/messages.h"
#include "store/data_file.h"
#include "store/settings.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"
#include "support/recording_show.h"
#include "support/scratch_dir.h"
#include "support/test_services.h"

namespace pio {
namespace {

constexpr std::uint32_t kStart = 10000000;

std::string BinaryFile(std::size_t size) {
  std::string data(size, 'i');
  data[1] = '\0';
  return data;
}

// Bytes in the thread's img folder.
std::uint64_t SavedBytes() {
  std::uint64_t total = 0;
  for (const platform::DirEntry& e : platform::ListDirectory("Save\\t\\img"))
    total += static_cast<std::uint64_t>(e.size);
  return total;
}

// The disk has room for 1500 bytes beyond the low-disk reserve, less what the thread saved.
std::uint64_t AlmostFullDisk() { return kLowDiskBytes + 1500 - SavedBytes(); }
std::uint64_t PlentyOfDisk() { return 1ull << 40; }
constexpr FreeDiskProbe kAlmostFullDisk = &AlmostFullDisk;
constexpr FreeDiskProbe kPlentyOfDisk = &PlentyOfDisk;

class VisitBudgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::KeepPosts();
    CreateDataFolders();
    ReplaceSettings(NewSettingsBlock());
    UpdateNgList();  // no NG\ folder: filtering off
    test::TakePosted();
  }

  std::string Link(const std::string& name) { return bbs.Url("/" + name); }
  static std::string Post(const std::string& body) { return "n<>sage<>2009/01/05(月) 07:03:05<> " + body + " <>t\n"; }
  TrackedThreadRecord Fresh() {
    TrackedThreadRecord record;
    record.header.folder = "t";
    record.header.title = "t";
    return record;
  }

  // The first post was converted with `failed` linked as failed downloads (outcome 3); the
  // pass ended there with `note`, leaving the second post for the next visit.
  void ExpectFirstPostOnly(const ConvertResult& r, const TrackedThreadRecord& record, const std::string& dat,
                           std::initializer_list<const char*> failed, const std::string& note) {
    for (const char* name : failed)
      EXPECT_NE(
          record.body.find("<a href=\"" + Link(name) + "\" target=\"_blank\" onMouseOver=\"javascript:url_tip(1,3);\""),
          std::string::npos)
          << name;
    EXPECT_EQ(r.res_count, 1);
    EXPECT_EQ(r.size_to_store, static_cast<int>(dat.size()) - 1);
    EXPECT_NE(window.TakePatrolLog().find(note), std::string::npos);
  }

  test::ScratchDir scratch;
  test::FakeBbs bbs;
  test::WindowModel window;
  test::TestServices services;
  FreeDiskProbeScope disk{&kPlentyOfDisk};
};

// Program time that began the visit 599 s before the first post and then follows real time:
// one second of the ten minutes is left when the first link is fetched.
class LateInTheVisit : public platform::ClockSource {
 public:
  std::uint32_t Tick() override {
    auto real = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun_);
    return kStart + 599000 + static_cast<std::uint32_t>(real.count());
  }
  platform::LocalTime Local() override { return {2009, 1, 5, 9, 5, 7, 0}; }

 private:
  std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
};

TEST_F(VisitBudgetTest, LinkDownloadsEndAtTheVisitsTimeLimit) {
  for (const char* name : {"s1.jpg", "s2.jpg", "s3.jpg"}) {
    bbs.SetBody(std::string("/") + name, "never sent");
    bbs.SetSilent(std::string("/") + name);
  }
  const std::string dat = Post(Link("s1.jpg") + " " + Link("s2.jpg") + " " + Link("s3.jpg")) + Post("two");
  LateInTheVisit clock;
  platform::ClockScope clock_in(&clock);
  TrackedThreadRecord record = Fresh();
  std::atomic<bool> done{false};
  ConvertResult r;
  std::thread visit = test::WiredThread([&] {
    r = ConvertNewPosts(dat, record, kStart);
    done = true;
  });
  for (int i = 0; i < 6000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool ended = done.load();
  if (!ended) services.stop() = true;  // let the thread end before the test fails
  visit.join();
  ASSERT_TRUE(ended) << "the link downloads ran past the visit's limit";

  // The first link waited until the limit; the others were not even asked for.
  EXPECT_EQ(bbs.RequestCount("/s1.jpg"), 1u);
  EXPECT_EQ(bbs.RequestCount("/s2.jpg"), 0u);
  EXPECT_EQ(bbs.RequestCount("/s3.jpg"), 0u);
  ExpectFirstPostOnly(r, record, dat, {"s1.jpg", "s2.jpg", "s3.jpg"}, "ちょっと時間掛け過ぎ。後回しね。");
}

TEST_F(VisitBudgetTest, SavingStopsShortOfTheLowDiskReserve) {
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
    bbs.SetBody(std::string("/") + name, BinaryFile(1000), "image/jpeg");
  FreeDiskProbeScope almost_full(&kAlmostFullDisk);
  const std::string dat = Post(Link("a.jpg") + " " + Link("b.jpg") + " " + Link("c.jpg")) + Post(Link("d.jpg"));
  TrackedThreadRecord record = Fresh();
  ConvertResult r = ConvertNewPosts(dat, record, platform::TickCount());

  EXPECT_EQ(test::ReadNative("Save/t/img/0001_1.jpg"), BinaryFile(1000));
  EXPECT_EQ(SavedBytes(), 1000u) << "the second file would have eaten into the reserve";
  EXPECT_EQ(bbs.RequestCount("/c.jpg"), 0u) << "nothing is fetched once saving stopped";
  EXPECT_EQ(bbs.RequestCount("/d.jpg"), 0u);
  ExpectFirstPostOnly(r, record, dat, {"b.jpg", "c.jpg"}, "ディスクがいっぱいになりそう。続きは後回しね。");
  // The commander runs its disk check (the periodic job), which enters the low-disk state.
  std::vector<unsigned> asked = test::TakeCommanderMessages();
  EXPECT_EQ(std::count(asked.begin(), asked.end(), static_cast<unsigned>(TM_WORK)), 1);
}

TEST_F(VisitBudgetTest, OneVisitSavesNoMoreThanItsCap) {
  VisitBudget budget(kStart);
  constexpr std::uint64_t kMiB = 1 << 20;
  struct Step {
    std::uint64_t bytes;
    bool allowed;
  };
  const Step steps[] = {{200 * kMiB, true}, {56 * kMiB, true}, {1, false}, {0, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.bytes);
    EXPECT_EQ(budget.MaySave(s.bytes), s.allowed);
    if (s.allowed) {
      EXPECT_EQ(budget.EndNote(), nullptr);
      budget.Saved(s.bytes);
    }
  }
  ASSERT_NE(budget.EndNote(), nullptr);
  EXPECT_STREQ(budget.EndNote(), "\r\n　いっぱい保存したから、続きは後回しね。\r\n");
  EXPECT_TRUE(test::TakeCommanderMessages().empty()) << "the cap is no disk trouble";
  EXPECT_EQ(VisitBudget::Current(), &budget);
}

// A clock that runs past the visit's limit between any two posts: the pass ends after the
// first one unless the user lifted the limit, and then every post is converted, each shown.
TEST_F(VisitBudgetTest, ALiftedTimeLimitLetsThePassRunOn) {
  const std::string dat = Post("one") + Post("two") + Post("three");
  struct Case {
    const char* name;
    bool lifted;
    int converted;
    std::vector<std::string> shown;
  } cases[] = {
      {"the limit kept", false, 1, {"posts 1-3", "post 1"}},
      {"the limit lifted", true, 3, {"posts 1-3", "post 1", "done 2", "post 2", "done 3", "post 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RemoveTree("Save\\t");
    test::TestClock clock;
    clock.tick = kStart + 700000;
    clock.step = 700000;
    platform::ClockScope clock_in(&clock);
    test::RecordingShow shown;
    shown.limit_lifted = c.lifted;
    TrackedThreadRecord record = Fresh();
    const ConvertResult r = ConvertNewPosts(dat, record, kStart);
    EXPECT_EQ(r.res_count, c.converted);
    EXPECT_EQ(shown.Take(), c.shown);
    const bool ended_early = window.TakePatrolLog().find("ちょっと時間掛け過ぎ。後回しね。") != std::string::npos;
    EXPECT_EQ(ended_early, !c.lifted);
  }
}

}  // namespace
}  // namespace pio
