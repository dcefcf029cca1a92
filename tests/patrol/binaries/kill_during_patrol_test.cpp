// Hard kills during the patrol of growing threads: the resident `pio` (its clock sped up) is
// killed with SIGKILL at random moments while the fake BBS keeps adding posts; after every
// kill each record must be readable and each page consistent with its record, its head whole.
// A last run without kills must then bring every thread up to date with every post exactly
// once, each page byte for byte what one whole conversion of the server's dat writes.
// PIO_KILL_CAMPAIGN=N runs N kills instead of the suite's short campaign.
// Then first visits cut by kills: threads whose titles are no folder name, with slow pictures.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "patrol/post_draft.h"
#include "patrol/thread_page.h"
#include "platform/encoding.h"
#include "store/fixed_record.h"
#include "store/records.h"
#include "store/settings.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"
#include "support/tracked_threads.h"

extern char** environ;

namespace pio::test {
namespace {

constexpr int kThreads = 4;
constexpr int kKills = 40;

int CampaignKills() {
  const char* n = std::getenv("PIO_KILL_CAMPAIGN");
  return n && std::atoi(n) > 0 ? std::atoi(n) : kKills;
}

pid_t StartPio() {
  std::string binary = PIO_BINARY_PATH;
  char* argv[] = {binary.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "resident.out", O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "resident.err", O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string Key(int t) { return std::to_string(1300000000 + t); }
std::string DatPath(int t) { return "/news/dat/" + Key(t) + ".dat"; }
std::string RecordName(int t) { return "Cache/2009010507000000" + std::to_string(t) + ".cch"; }
std::string Folder(int t) { return "スレ" + std::to_string(t); }

std::string Post(int t, int n) {
  return "名無しさん<>sage<>2009/01/05(月) 07:00:00 ID:T" + std::to_string(t) + "n" + std::to_string(n) + "<> スレ" +
         std::to_string(t) + "の書き込み" + std::to_string(n) + "。" + std::string(60 + n % 40, 'w') + " <>" +
         (n == 1 ? Folder(t) : std::string()) + "\n";
}

// The record as stored and the page beside it agree: the record parses, its body lies within
// the file, and the page (written just before the record) holds at least the record's posts.
// Returns an empty string when they agree, else what is wrong.
std::string CheckThread(int t, bool exact) {
  const std::string file = ReadNative(RecordName(t));
  if (file.empty()) return "record missing";
  std::optional<TrackedThreadRecord> r = TrackedThreadRecord::Parse(file);
  if (!r) return "record shorter than its header";
  const TrackedThreadHeader& h = r->header;
  if (h.header_size != static_cast<int>(TrackedThreadHeader::kSize)) return "header_size";
  if (h.body_length < 0 || static_cast<std::size_t>(h.body_length) + TrackedThreadHeader::kSize > file.size())
    return "body_length past the end of the file";
  const int posts = h.res_count;
  // Each converted post once, in order, and none beyond res_count: the posts' divs, read in
  // one pass (a long campaign's threads run to thousands of posts), are 1, 2, ... res_count.
  const std::string div = "id=\"bo";
  int n = 0;
  for (std::size_t at = r->body.find(div); at != std::string::npos; at = r->body.find(div, at + 1)) {
    const std::size_t digits = at + div.size();
    const std::size_t end = r->body.find('"', digits);
    if (end == std::string::npos) return "post " + std::to_string(n + 1) + " cut short";
    const std::string number = r->body.substr(digits, end - digits);
    if (number != std::to_string(n + 1)) {
      if (number == std::to_string(n)) return "post " + number + " twice";
      return "post " + std::to_string(n + 1) + " missing from the body";
    }
    if (++n > posts) return "post past res_count in the body";
  }
  if (n < posts) return "post " + std::to_string(n + 1) + " missing from the body";
  if (posts == 0) return std::string();
  const std::string page = ReadNative("Save/" + platform::Utf8FromSjis(h.folder) + "/index.html");
  if (page.find(r->body) == std::string::npos) return "page does not hold the record's posts";
  const std::string count = "<meta Pio-ResCount=\"" + std::to_string(posts) + "\">";
  if (exact && page.find(count) == std::string::npos) return "page's post count differs from the record's";
  return std::string();
}

// The page's head, read back: its post count and the time its information text shows. None
// when it is not a whole live head.
struct ShownHead {
  int res_count = -1;
  platform::LocalTime time{};
};
std::optional<ShownHead> ReadHead(const std::string& page) {
  ShownHead head;
  const std::string live = "<meta Pio-SureMode=\"BE\">\r\n\t\t<meta Pio-ResCount=\"";
  const std::size_t count = page.find(live);
  if (count == std::string::npos || std::sscanf(page.c_str() + count + live.size(), "%d\">", &head.res_count) != 1)
    return std::nullopt;
  const std::string info = "<span class=\"info\">";
  const std::size_t script_end = page.find("</script>");
  const std::size_t at = script_end == std::string::npos ? std::string::npos : page.find(info, script_end);
  platform::LocalTime& t = head.time;
  if (at == std::string::npos || std::sscanf(page.c_str() + at + info.size(), "%d年%d月%d日　%d時%d分", &t.year,
                                             &t.month, &t.day, &t.hour, &t.minute) != 5)
    return std::nullopt;
  return head;
}

// The body one whole conversion of `dat` writes (posts without file links).
std::string WholeBody(const std::string& dat) {
  PostsDraft draft = DraftNewPosts(dat, 0, CommandWatch{});
  CompleteDraft(draft.markup, draft, draft.posts.size(), {}, nullptr);
  return draft.markup;
}

// Thread t's page after a kill: a whole live head whose post count is at least the record's
// (the page is written before the record). Empty when so, else what is wrong.
std::string CheckHead(int t) {
  std::optional<TrackedThreadRecord> r = TrackedThreadRecord::Parse(ReadNative(RecordName(t)));
  if (!r || r->header.res_count == 0) return std::string();
  const std::string page = ReadNative("Save/" + platform::Utf8FromSjis(r->header.folder) + "/index.html");
  std::optional<ShownHead> head = ReadHead(page);
  if (!head) return "torn head";
  if (head->res_count < r->header.res_count) return "head counts fewer posts than the record";
  return std::string();
}

// Thread t's record and page against one whole conversion of the server's dat, byte for byte.
std::string CheckWhole(int t, const std::string& dat) {
  std::optional<TrackedThreadRecord> r = TrackedThreadRecord::Parse(ReadNative(RecordName(t)));
  if (!r) return "record missing";
  const std::string body = WholeBody(dat);
  if (r->body != body) return "record's body differs from a whole conversion";
  const std::string page = ReadNative("Save/" + platform::Utf8FromSjis(r->header.folder) + "/index.html");
  std::optional<ShownHead> head = ReadHead(page);
  if (!head) return "torn head";
  if (page != BuildThreadPage(r->header, body, PAGE_BE, head->time)) return "page differs from a whole conversion";
  return std::string();
}

// Thread t's record as the new-thread search leaves it, its dat served by the board; returns
// the thread's address.
std::string TrackThread(FakeBbs& bbs, int t, const std::string& dat, const std::string& title) {
  bbs.SetBody(DatPath(t), dat);
  const std::string thread_url = bbs.Url("/test/read.cgi/news/" + Key(t) + "/");
  WriteNative(RecordName(t), FoundThreadRecord(thread_url, bbs.Url(DatPath(t)), title).Bytes());
  return thread_url;
}

TEST(KillDuringPatrolTest, EveryRecordStaysReadableAndEveryPageMatchesItsRecord) {
  ScratchDir scratch;
  FakeBbs bbs;
  WriteFreshSettings();
  std::string tracked;
  std::vector<int> posts(kThreads, 30);
  for (int t = 0; t < kThreads; ++t) {
    std::string dat;
    for (int n = 1; n <= posts[t]; ++n) dat += Post(t, n);
    tracked += TrackThread(bbs, t, dat, Folder(t));
  }
  WriteNative("Cache/AllUrl.txt", tracked);

  // The threads grow while the program runs: a post to one of them every few milliseconds.
  std::atomic<bool> growing{true};
  std::thread grower([&] {
    std::mt19937 rng(7);
    for (int i = 0; i < 200000 && growing.load(); ++i) {
      const int t = static_cast<int>(rng() % kThreads);
      bbs.AppendBody(DatPath(t), Post(t, ++posts[t]));
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
  });

  setenv("PIO_TIME_SCALE", "3000", 1);
  std::mt19937 rng(20091205);
  int kills = 0;
  std::vector<std::string> faults;
  const int campaign = CampaignKills();
  for (int i = 0; i < campaign; ++i) {
    pid_t pid = StartPio();
    // The grower thread must be joined before the test ends, also when this fails.
    if (pid <= 0) {
      faults.push_back("pio could not be started");
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + rng() % 1200));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ++kills;
    for (int t = 0; t < kThreads; ++t) {
      std::string fault = CheckThread(t, false);
      if (fault.empty()) fault = CheckHead(t);
      if (!fault.empty())
        faults.push_back("kill " + std::to_string(kills) + ", thread " + std::to_string(t) + ": " + fault);
    }
  }
  growing = false;
  grower.join();
  int deltas = 0;
  for (const RecordedRequest& r : bbs.Requests()) deltas += r.status == 206;
  EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();

  // A last run without kills: every thread reaches the server's last post.
  pid_t pid = StartPio();
  ASSERT_GT(pid, 0);
  bool caught_up = false;
  for (int i = 0; i < 1200 && !caught_up; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    caught_up = true;
    for (int t = 0; t < kThreads && caught_up; ++t) {
      std::optional<TrackedThreadRecord> r = TrackedThreadRecord::Parse(ReadNative(RecordName(t)));
      caught_up = r && r->header.res_count == posts[t];
    }
  }
  StopPio(pid);
  unsetenv("PIO_TIME_SCALE");
  EXPECT_TRUE(caught_up);
  int whole_pages = 0;
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(CheckThread(t, true), "") << "thread " << t;
    const std::string whole = CheckWhole(t, bbs.Body(DatPath(t)));
    EXPECT_EQ(whole, "") << "thread " << t;
    whole_pages += whole.empty();
    // The copy kept for the next delta is the server's file.
    EXPECT_EQ(ReadNative("Cache/2009010507000000" + std::to_string(t) + ".dat"), bbs.Body(DatPath(t))) << t;
  }
  std::printf(
      "[ kills ] %d kills during the patrol of %d growing threads (%d dat deltas fetched meanwhile); %zu faults after "
      "the kills; %d of %d pages byte for byte a whole conversion's\n",
      kills, kThreads, deltas, faults.size(), whole_pages, kThreads);
}

// Folders directly under Save (Shift_JIS names), and those of them without a page.
struct SaveCensus {
  std::vector<std::string> folders, without_page;
};

SaveCensus SaveFolders() {
  SaveCensus census;
  for (const auto& e : std::filesystem::directory_iterator("Save")) {
    if (!e.is_directory()) continue;
    census.folders.push_back(platform::SjisFromUtf8(e.path().filename().string()));
    if (!std::filesystem::exists(e.path() / "index.html")) census.without_page.push_back(census.folders.back());
  }
  return census;
}

// Every thread's title holds a character no folder name may hold, so each first visit takes
// the numbered fallback folder; its posts link pictures served slowly, so kills land inside
// first visits. One thread falls and one is deleted from the list halfway. After the kills and
// a clean run each thread has one folder with its page, and no folder is left without a page.
TEST(KillDuringPatrolTest, FirstVisitsCutByKillsLeaveOneFolderPerThread) {
  constexpr int kFirstThreads = 6, kFirstKills = 40, kFallen = 0, kDeleted = 1, kPosts = 4;
  ScratchDir scratch;
  FakeBbs bbs;
  WriteFreshSettings();
  std::string tracked;
  auto title = [](int t) { return "スレ" + std::to_string(t) + "?"; };
  for (int t = 0; t < kFirstThreads; ++t) {
    std::string dat;
    for (int n = 1; n <= kPosts; ++n) {
      std::string post = Post(t, n);
      if (n == 2 || n == 3) {
        const std::string picture = "/img/" + Key(t) + "_" + std::to_string(n) + ".jpg";
        bbs.SetBody(picture, std::string("\xFF\xD8\xFF\xE0", 4) + std::string(24 * 1024, '\0'), "image/jpeg");
        bbs.SetSlow(picture, 2048, 50);  // about 600 ms each: most runs end inside a first visit
        post.insert(post.find(" <>"), " " + bbs.Url(picture));
      }
      dat += post;
    }
    tracked += TrackThread(bbs, t, dat, title(t));
  }
  WriteNative("Cache/AllUrl.txt", tracked);

  setenv("PIO_TIME_SCALE", "3000", 1);
  std::mt19937 rng(20091224);
  for (int k = 0; k < kFirstKills; ++k) {
    if (k == kFirstKills / 2) {
      bbs.SetBody(DatPath(kFallen), "<html><body><div class=\"e\">dat落ち</div></body></html>", "text/html");
      // As the list deletion does: the thread ends at its next visit.
      std::optional<TrackedThreadRecord> r = TrackedThreadRecord::Parse(ReadNative(RecordName(kDeleted)));
      ASSERT_TRUE(r.has_value());
      r->header.stop_flag = true;
      WriteNative(RecordName(kDeleted), r->Bytes());
    }
    pid_t pid = StartPio();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(100 + rng() % 1400));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  const SaveCensus after_kills = SaveFolders();

  // A clean run: the two ended threads are let go, every other one gets its page.
  pid_t pid = StartPio();
  ASSERT_GT(pid, 0);
  auto settled = [&] {
    for (int t = 0; t < kFirstThreads; ++t) {
      const std::string file = ReadNative(RecordName(t));
      if (t == kFallen || t == kDeleted) {
        if (!file.empty()) return false;
        continue;
      }
      std::optional<TrackedThreadRecord> r = TrackedThreadRecord::Parse(file);
      if (!r || r->header.res_count != kPosts) return false;
    }
    return true;
  };
  bool done = false;
  for (int i = 0; i < 1200 && !(done = settled()); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  StopPio(pid);
  unsetenv("PIO_TIME_SCALE");
  const SaveCensus after_clean = SaveFolders();
  std::cout << "[ folders ] " << kFirstKills << " kills during first visits of " << kFirstThreads
            << " threads needing the fallback folder: " << after_kills.folders.size() << " folders after the kills ("
            << after_kills.without_page.size() << " without a page), " << after_clean.folders.size()
            << " after the clean run (" << after_clean.without_page.size() << " without a page)\n";
  ASSERT_TRUE(done);

  std::map<std::string, int> threads_per_folder;
  for (int t = 0; t < kFirstThreads; ++t) {
    if (t == kFallen || t == kDeleted) continue;
    EXPECT_EQ(CheckThread(t, true), "") << "thread " << t;
    std::optional<TrackedThreadRecord> r = TrackedThreadRecord::Parse(ReadNative(RecordName(t)));
    ASSERT_TRUE(r.has_value());
    const std::string folder = r->header.folder;
    EXPECT_EQ(folder.rfind("ピオの特製フォルダ", 0), 0u) << folder;
    ++threads_per_folder[folder];
  }
  for (const auto& [folder, threads] : threads_per_folder) EXPECT_EQ(threads, 1) << folder;
  // Every other folder holds the final page of one of the two ended threads.
  EXPECT_EQ(after_clean.without_page, std::vector<std::string>{});
  int ended_folders = 0;
  for (const std::string& folder : after_clean.folders) {
    if (threads_per_folder.count(folder)) continue;
    ++ended_folders;
    const std::string page = ReadNative("Save/" + platform::Utf8FromSjis(folder) + "/index.html");
    EXPECT_TRUE(page.find("<meta Pio-SureMode=\"DOWN\">") != std::string::npos ||
                page.find("<meta Pio-SureMode=\"SKIP\">") != std::string::npos)
        << folder;
  }
  EXPECT_LE(ended_folders, 2);
}

}  // namespace
}  // namespace pio::test
