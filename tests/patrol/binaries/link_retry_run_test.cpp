// The resident `pio` (its clock sped up) against an uploader that fails at random with passing
// failures: every linked picture arrives within a day of program time, none twice; and hard
// kills during the retries leave no torn picture, no duplicated link and no stray pending entry.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>  // brings the clocks; <chrono> itself does not build for a CP932 target
#include <thread>
#include <vector>

#include "patrol/link_retry.h"
#include "patrol/linkify.h"
#include "platform/encoding.h"
#include "store/fixed_record.h"
#include "store/pending_links.h"
#include "store/records.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"
#include "support/spawn.h"
#include "support/tracked_threads.h"

namespace pio::test {
namespace {

constexpr int kPostsPerThread = 5;
constexpr int kPicturesPerPost = 2;

std::string Key(int t) { return std::to_string(1300000000 + t); }
std::string DatPath(int t) { return "/news/dat/" + Key(t) + ".dat"; }
std::string Stamp(int t) { return "200901050700" + std::to_string(10000 + t); }
std::string RecordName(int t) { return "Cache/" + Stamp(t) + ".cch"; }
std::string Folder(int t) { return "画像スレ" + std::to_string(t); }
std::string PicturePath(int t, int post, int i) {
  return "/up/" + std::to_string(t) + "_" + std::to_string(post) + "_" + std::to_string(i) + ".jpg";
}
std::string Picture(int t, int post, int i) {
  std::string data(1000 + 37 * t + 11 * post + i, static_cast<char>('a' + (t + post + i) % 26));
  data[3] = '\0';
  return data;
}

// A tracked world of `threads` threads whose posts link pictures on the uploader.
struct World {
  FakeBbs bbs;
  int threads;
  std::string host;

  explicit World(int n) : threads(n), host(bbs.BaseUrl().substr(7)) {
    WriteFreshSettings();
    std::string tracked;
    for (int t = 0; t < threads; ++t) {
      std::string dat;
      for (int n = 1; n <= kPostsPerThread; ++n) {
        std::string body = " 画像です";
        for (int i = 0; i < kPicturesPerPost; ++i) {
          bbs.SetBody(PicturePath(t, n, i), Picture(t, n, i), "image/jpeg");
          body += " ttp://" + host + PicturePath(t, n, i) + " と";
        }
        dat += "名無しさん<>sage<>2009/01/05(月) 07:00:00 ID:T" + std::to_string(t) + "<>" + body + " <>" +
               (n == 1 ? Folder(t) : std::string()) + "\n";
      }
      bbs.SetBody(DatPath(t), dat);
      const std::string thread_url = bbs.Url("/test/read.cgi/news/" + Key(t) + "/");
      tracked += thread_url;
      WriteNative(RecordName(t), FoundThreadRecord(thread_url, bbs.Url(DatPath(t)), Folder(t)).Bytes());
    }
    WriteNative("Cache/AllUrl.txt", tracked);
  }

  std::string Img(int t) { return "Save/" + platform::Utf8FromSjis(Folder(t)) + "/img"; }
  std::string Written(int t, int post, int i) { return "ttp://" + host + PicturePath(t, post, i); }

  // Pictures in img\ whose bytes are the uploader's; a file with other bytes is a fault.
  // A killed writer's temporary file is swept at the next start; `temps_left` makes one a fault.
  int SavedPictures(std::vector<std::string>& faults, bool temps_left = false) {
    int saved = 0;
    for (int t = 0; t < threads; ++t) {
      if (!ExistsNative(Img(t))) continue;  // not visited yet
      for (const std::string& name : NamesIn(Img(t))) {
        if (name.find(".pio-tmp-") != std::string::npos) {
          if (temps_left) faults.push_back("thread " + std::to_string(t) + ": " + name + " left behind");
          continue;
        }
        const int post = std::atoi(name.substr(0, 4).c_str());
        const int i = std::atoi(name.substr(5).c_str()) - 1;
        if (post < 1 || post > kPostsPerThread || i < 0 || i >= kPicturesPerPost ||
            ReadNative(Img(t) + "/" + name) != Picture(t, post, i)) {
          faults.push_back("thread " + std::to_string(t) + ": " + name + " is not the uploader's file");
          continue;
        }
        ++saved;
      }
    }
    return saved;
  }

  // The record holds each post once and each picture's link once; every pending entry names
  // a link the record shows failed, or one it shows come (the list's write was cut off), or
  // one of a post the record does not hold yet (the record's write was cut off).
  void CheckRecords(std::vector<std::string>& faults) {
    for (int t = 0; t < threads; ++t) {
      const std::string where = "thread " + std::to_string(t) + ": ";
      const std::string stem = Stamp(t);
      const bool has_record = ExistsNative(RecordName(t));
      if (!has_record) {
        if (ExistsNative("Cache/" + stem + ".retry")) faults.push_back(where + "pending list without its record");
        continue;
      }
      std::optional<TrackedThreadRecord> r = TrackedThreadRecord::Parse(ReadNative(RecordName(t)));
      if (!r) {
        faults.push_back(where + "record unreadable");
        continue;
      }
      const int posts = r->header.res_count;
      for (int n = 1; n <= posts; ++n) {
        for (int i = 0; i < kPicturesPerPost; ++i) {
          const std::string text = Written(t, n, i) + "</a>";
          std::size_t count = 0;
          for (std::size_t at = r->body.find(text); at != std::string::npos; at = r->body.find(text, at + 1)) ++count;
          if (count != 1) faults.push_back(where + "link " + text + " written " + std::to_string(count) + " times");
        }
      }
      for (const PendingLink& link : ParsePendingLinks(ReadNative("Cache/" + stem + ".retry"))) {
        if (link.post > posts) continue;
        bool known = r->body.find(FailedLinkMarkup(link.written)) != std::string::npos;
        for (const std::string& came : CameLinkMarkups(link)) known |= r->body.find(came) != std::string::npos;
        if (!known) faults.push_back(where + "pending entry " + link.name + " matches no link");
      }
    }
  }
};

pid_t StartPio() { return SpawnProgram(PIO_BINARY_PATH, {}, "resident.out", "resident.err"); }

// GETs of the uploader's pictures, and how many of them were answered whole (not a fault).
struct UploaderTraffic {
  std::size_t gets = 0;
  std::map<std::string, int> whole;        // per picture
  std::map<std::string, bool> first_came;  // whether its first GET was answered whole
};
UploaderTraffic TrafficOf(const FakeBbs& bbs) {
  UploaderTraffic traffic;
  std::map<std::string, std::size_t> seen;
  for (const RecordedRequest& r : bbs.Requests()) {
    if (r.method != "GET" || r.path.rfind("/up/", 0) != 0) continue;
    ++traffic.gets;
    ++seen[r.path];
  }
  for (const auto& [path, n] : seen) {
    const std::size_t faults = bbs.FaultCount(path);
    traffic.whole[path] = static_cast<int>(n - faults);
    // Faults come before the whole answer: a picture's first GET came whole when none failed.
    traffic.first_came[path] = faults == 0;
  }
  return traffic;
}

TEST(LinkRetryRun, EveryPictureOfABusyUploaderArrivesWithinADayAndNoneTwice) {
  ScratchDir scratch;
  constexpr int kThreads = 50;
  World world(kThreads);
  world.bbs.SetRandomFaults("/up/", 30, 20091213);
  // A day of program time in under a minute; the patrol still visits one thread a minute.
  constexpr double kScale = 1600;
  setenv("PIO_TIME_SCALE", "1600", 1);
  const auto started = std::chrono::steady_clock::now();
  pid_t pid = StartPio();
  ASSERT_GT(pid, 0);
  const auto program_hours = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() * kScale / 3600;
  };
  std::vector<std::string> faults;
  const int total = kThreads * kPostsPerThread * kPicturesPerPost;
  int saved = 0;
  while (program_hours() < 24 && saved < total) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<std::string> ignored;
    saved = world.SavedPictures(ignored);
  }
  const double hours = program_hours();
  StopPio(pid);
  unsetenv("PIO_TIME_SCALE");

  saved = world.SavedPictures(faults);
  world.CheckRecords(faults);
  const UploaderTraffic traffic = TrafficOf(world.bbs);
  int first_try = 0, twice = 0;
  for (const auto& [path, came] : traffic.first_came) first_try += came;
  for (const auto& [path, n] : traffic.whole) twice += n > 1;
  std::printf(
      "[ retry ] %d threads, %d pictures, uploader failing 30%% at random: saved by the first tries %d (%.1f%%), "
      "after %.1f h of program time %d (%.1f%%); %zu picture requests, %.2f per saved picture; "
      "pictures fetched whole twice: %d\n",
      kThreads, total, first_try, 100.0 * first_try / total, hours, saved, 100.0 * saved / total, traffic.gets,
      saved ? static_cast<double>(traffic.gets) / saved : 0.0, twice);
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();
  EXPECT_EQ(twice, 0);
  // A picture still missing is waiting for its next try, or failed at every one of its tries.
  std::set<std::string> pending;
  for (int t = 0; t < kThreads; ++t)
    for (const PendingLink& link : ParsePendingLinks(ReadNative("Cache/" + Stamp(t) + ".retry")))
      pending.insert(link.written);
  for (int t = 0; t < kThreads; ++t) {
    for (int n = 1; n <= kPostsPerThread; ++n) {
      for (int i = 0; i < kPicturesPerPost; ++i) {
        const std::string path = PicturePath(t, n, i);
        if (ExistsNative(world.Img(t) + "/" + (n < 10 ? "000" : "00") + std::to_string(n) + "_" +
                         std::to_string(i + 1) + ".jpg"))
          continue;
        const bool waiting = pending.count(world.Written(t, n, i)) == 1;
        const bool tried_out = world.bbs.FaultCount(path) == 1u + kLinkRetries;
        EXPECT_TRUE(waiting || tried_out) << path << " is neither saved, nor waiting, nor tried out";
      }
    }
  }
}

TEST(LinkRetryRun, KillsDuringRetriesLeaveNoTornPictureNoDuplicatedLinkNoStrayEntry) {
  ScratchDir scratch;
  constexpr int kThreads = 6;
  constexpr int kKills = 30;
  World world(kThreads);
  world.bbs.SetRandomFaults("/up/", 50, 7);
  setenv("PIO_TIME_SCALE", "3000", 1);
  std::mt19937 rng(20091213);
  std::vector<std::string> faults;
  for (int k = 1; k <= kKills; ++k) {
    pid_t pid = StartPio();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + rng() % 1200));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<std::string> found;
    world.SavedPictures(found);
    world.CheckRecords(found);
    for (const std::string& f : found) faults.push_back("kill " + std::to_string(k) + ", " + f);
  }
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();

  // A last run without failures or kills: every picture arrives, and no entry is left.
  world.bbs.SetRandomFaults("/up/", 0, 0);
  pid_t pid = StartPio();
  ASSERT_GT(pid, 0);
  const int total = kThreads * kPostsPerThread * kPicturesPerPost;
  int saved = 0;
  bool listed = true;
  for (int i = 0; i < 1200 && (saved < total || listed); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<std::string> ignored;
    saved = world.SavedPictures(ignored);
    listed = false;
    for (int t = 0; t < kThreads; ++t) listed |= ExistsNative("Cache/" + Stamp(t) + ".retry");
  }
  StopPio(pid);
  unsetenv("PIO_TIME_SCALE");
  std::vector<std::string> last;
  EXPECT_EQ(world.SavedPictures(last, true), total);
  world.CheckRecords(last);
  EXPECT_TRUE(last.empty()) << last.front();
  EXPECT_FALSE(listed);
  for (int t = 0; t < kThreads; ++t) {
    std::optional<TrackedThreadRecord> r = TrackedThreadRecord::Parse(ReadNative(RecordName(t)));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body.find("url_tip(1,3)"), std::string::npos) << "thread " << t << " keeps a failed link";
  }
  std::printf("[ kills ] %d kills during the retries of %d threads\n", kKills, kThreads);
}

}  // namespace
}  // namespace pio::test
