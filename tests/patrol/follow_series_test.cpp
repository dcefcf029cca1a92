// A tracked thread near its end or fallen: its next part is found on the fake BBS and tracked.
#include "patrol/follow_series.h"

#include <gtest/gtest.h>

#include <string>

#include "board_thread_fixture.h"
#include "platform/fs.h"
#include "store/alert_log.h"
#include "store/data_file.h"
#include "store/follow_settings.h"
#include "store/record_files.h"
#include "store/settings.h"
#include "store/tracked_list.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"
#include "support/test_services.h"

namespace pio {
namespace {

std::string Post(const std::string& body) { return "名無し<>sage<>2009/01/05(月) 07:03:05<> " + body + " <>\n"; }

class FollowSeriesTest : public test::BoardThreadTest {
 protected:
  void ServeThread(const std::string& key, const std::string& title) {
    bbs.SetBody("/test/read.cgi/board/" + key + "/1", "<html><head><title>" + title + "</title></head></html>",
                "text/html");
  }
  // Posts 1..count, with `link_text` as post `link_at`.
  std::string Dat(int count, int link_at = 0, const std::string& link_text = "") {
    std::string dat;
    for (int i = 1; i <= count; ++i) dat += Post(i == link_at ? link_text : "本文");
    return dat;
  }
  // How many tracking records name the thread of `key`.
  int RecordsOf(const std::string& key) {
    int n = 0;
    for (const std::string& name : platform::ListFilesWithSuffix("Cache", ".cch"))
      if (name != kRecord) n += ReadTrackedHeader(name).value_or(TrackedThreadHeader()).thread_url == ThreadUrl(key);
    return n;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
  }
};

TEST_F(FollowSeriesTest, ALinkInTheLatePostsIsFollowedOnceFromPassing950) {
  const std::string told = "【テストスレ Part1】の次スレ、【テストスレ Part2】を見つけたよ。追いかけるね♪\r\n";
  ServeThread("456", "テストスレ Part2");
  ServeThread("300", "別のスレ Part2");
  // Another series linked later in the thread, a link before the 900th post.
  std::string dat = Dat(940, 10, "次スレ " + ThreadUrl("999")) + Post("次スレ " + ThreadUrl("300")) +
                    Post("次スレ " + ThreadUrl("456")) + Dat(5);
  bbs.SetBody(kDatPath, dat);
  Store("テストスレ Part1");
  Visit();
  EXPECT_EQ(window.TakeMainLog(), "");  // 947 posts: not yet
  bbs.AppendBody(kDatPath, Dat(10));
  Visit();
  EXPECT_EQ(RecordsOf("456"), 1);
  EXPECT_EQ(RecordsOf("300"), 0);
  EXPECT_EQ(RecordsOf("999"), 0);
  EXPECT_TRUE(IsTracked(ThreadUrl("456")));
  EXPECT_EQ(window.TakeMainLog(), told);
  EXPECT_EQ(FollowedPart(ThreadUrl("123")), ThreadUrl("456"));

  // The end and the fall find it followed already.
  bbs.AppendBody(kDatPath, Dat(50));
  Visit();
  EXPECT_EQ(ReadTrackedHeader(kRecord)->res_count, 1007);
  bbs.SetBody(kDatPath, "", "text/plain", 404);
  Visit();
  EXPECT_FALSE(platform::FileExists("Cache\\" + std::string(kRecord)));
  EXPECT_EQ(RecordsOf("456"), 1);
  EXPECT_EQ(window.TakeMainLog(), "");
}

TEST_F(FollowSeriesTest, AFallenThreadsNextTitleIsFoundOnTheSubjectListOnceAcrossARestart) {
  ServeThread("459", "テストスレ その１０");
  bbs.SetBody("/board/subject.txt",
              "123.dat<>テストスレ その9 (30)\n"
              "100.dat<>テストスレ その十 (5)\n"  // older than the thread
              "457.dat<>テストスレ その11 (1)\n"  // a number skipped
              "458.dat<>別スレ その10 (1)\n"      // another series
              "460.dat<>テストスレ その9 (1)\n"   // the same number
              "459.dat<>テストスレ その１０ (2)\n");
  bbs.SetBody(kDatPath, Dat(30));
  Store("テストスレ その9");
  Visit();
  EXPECT_EQ(RecordsOf("459"), 0);  // 30 posts: nothing looked for
  bbs.SetBody(kDatPath, "", "text/plain", 404);
  Visit();
  EXPECT_EQ(RecordsOf("459"), 1);
  for (const char* other : {"100", "457", "458", "460"}) EXPECT_EQ(RecordsOf(other), 0) << other;
  EXPECT_EQ(Count(window.TakeMainLog(), "【テストスレ その9】の次スレ、【テストスレ その１０】を見つけたよ。"), 1);

  // What a later run knows is the file: with the next part's tracking ended by the user and
  // the thread tracked and fallen again, the next part is not tracked a second time.
  for (const std::string& name : platform::ListFilesWithSuffix("Cache", ".cch")) DeleteDataFile(FOLDER_CACHE, name);
  RemoveTracked(ThreadUrl("459"));
  ASSERT_NE(ReadDataFile(FOLDER_CACHE, "NextPart.txt").value_or("").find(ThreadUrl("123") + "\t" + ThreadUrl("459")),
            std::string::npos);
  bbs.SetBody(kDatPath, Dat(30));
  Store("テストスレ その9");
  Visit();
  bbs.SetBody(kDatPath, "", "text/plain", 404);
  Visit();
  EXPECT_EQ(RecordsOf("459"), 0);
  EXPECT_EQ(window.TakeMainLog().find("次スレ"), std::string::npos);
}

TEST_F(FollowSeriesTest, ANextPartWhosePageCannotBeReadIsLookedForAgain) {
  bbs.SetBody("/board/subject.txt", "123.dat<>スレ Part1 (30)\n456.dat<>スレ Part2 (1)\n");
  Store("スレ Part1");
  TrackedThreadHeader header = *ReadTrackedHeader(kRecord);
  // With following off nothing is asked for.
  FollowSettings off;
  off.follow = false;
  ASSERT_TRUE(StoreFollowSettings(off));
  ServeThread("456", "スレ Part2");
  EXPECT_FALSE(FollowSeries(header, ""));
  EXPECT_EQ(bbs.RequestCount(), 0u);
  ASSERT_TRUE(StoreFollowSettings(FollowSettings()));
  bbs.SetBody("/test/read.cgi/board/456/1", "", "text/html", 404);
  EXPECT_FALSE(FollowSeries(header, ""));  // no page for 456 yet
  EXPECT_EQ(FollowedPart(ThreadUrl("123")), "");
  // A line another thread's following left cut short by a kill stays apart from this one.
  ASSERT_TRUE(WriteDataFile(FOLDER_CACHE, "NextPart.txt", ThreadUrl("100") + "\t" + ThreadUrl("1"), 0));
  ServeThread("456", "スレ Part2");
  FollowSettings alerts;
  alerts.alerts = true;
  ASSERT_TRUE(StoreFollowSettings(alerts));
  EXPECT_TRUE(FollowSeries(header, ""));
  // With the alerts on, the finding is an alert too: kept, and a balloon; the log line is
  // the finding's own.
  const std::vector<std::string> kept = RecentAlertLines();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept[0].find("\tnext-part\tスレ Part1\t0\tスレ Part2\t"), std::string::npos) << kept[0];
  ASSERT_EQ(window.balloons.size(), 1u);
  EXPECT_EQ(window.balloons[0].headline, "【スレ Part1】の次スレ、【スレ Part2】");
  EXPECT_EQ(window.TakeMainLog(), "【スレ Part1】の次スレ、【スレ Part2】を見つけたよ。追いかけるね♪\r\n");
  EXPECT_FALSE(FollowSeries(header, ""));
  EXPECT_EQ(RecordsOf("456"), 1);
  EXPECT_EQ(FollowedPart(ThreadUrl("123")), ThreadUrl("456"));
}

}  // namespace
}  // namespace pio
