// What one growing visit costs the disk, seen from outside: the resident `pio` (its clock sped
// up) keeps a 1000-post thread of the local fake BBS; each iteration adds one post to the
// server's dat and reads the resident's /proc/<pid>/io before the post and after the visit that
// took it (the visit is over once the next size check of the thread arrives). The counters are
// the differences per growing visit that kept the page's file: wchar and rchar (every byte the
// process wrote and read, files, sockets and its log output alike; write_bytes is left out: on
// the overlay and journalled file systems here it counts write-back of earlier visits); "whole" counts the visits that
// rewrote the page because its head changed length, with their wchar and rchar apart (the sped-up clock makes those far
// more frequent than in a real day, where the minute gains a digit twice an hour). The times are only for orientation.
// PIO_BENCH_BINARY runs another build of `pio` (an older one, for a before and after from one run); PIO_BENCH_POSTS
// sets the thread's length.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "platform/encoding.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"
#include "support/spawn.h"
#include "support/tracked_threads.h"

namespace {

using pio::test::FakeBbs;

const std::string kKey = "1300000000";
const std::string kDatPath = "/news/dat/" + kKey + ".dat";
const std::string kRecord = "Cache/20090105070000000.cch";

std::string Post(int n) {
  return "名無しさん<>sage<>2009/01/05(月) 07:00:00.00 ID:Abc" + std::to_string(n % 97) + "x<> 書き込み" +
         std::to_string(n) + "です。>>" + std::to_string(n > 1 ? n - 1 : 1) + " <br> 画像はこちら " +
         std::string(40 + n % 30, 'w') + " <>" + (n == 1 ? "観察スレ" : "") + "\n";
}

std::map<std::string, long long> ProcIo(pid_t pid) {
  std::map<std::string, long long> io;
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long long value = 0;
  while (in >> name >> value) io[name.substr(0, name.size() - 1)] = value;
  return io;
}

int RecordedPosts() {
  std::optional<pio::TrackedThreadRecord> r = pio::TrackedThreadRecord::Parse(pio::test::ReadNative(kRecord));
  return r ? r->header.res_count : -1;
}

// The saved page's inode: a page grown in place keeps it, a whole rewrite (a new file renamed
// over the old one) does not.
ino_t PageInode() {
  std::optional<pio::TrackedThreadRecord> r = pio::TrackedThreadRecord::Parse(pio::test::ReadNative(kRecord));
  struct stat st {};
  if (!r || ::stat(("Save/" + pio::platform::Utf8FromSjis(r->header.folder) + "/index.html").c_str(), &st) != 0)
    return 0;
  return st.st_ino;
}

// Polls `done` every 20 ms for at most a minute.
template <typename F>
bool WaitFor(F done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Size checks of the thread's dat the server has answered so far.
std::size_t SizeChecks(const FakeBbs& bbs) {
  std::size_t n = 0;
  for (const pio::test::RecordedRequest& r : bbs.Requests()) n += r.method == "HEAD" && r.path == kDatPath;
  return n;
}

pid_t StartPio() {
  const char* other = std::getenv("PIO_BENCH_BINARY");
  return pio::test::SpawnProgram(other && *other ? other : PIO_BINARY_PATH, {}, "resident.out", "resident.err");
}

void BM_ResidentGrowingVisit(benchmark::State& state) {
  const char* length = std::getenv("PIO_BENCH_POSTS");
  int posts = length && std::atoi(length) > 0 ? std::atoi(length) : 1000;
  pio::test::ScratchDir scratch;
  FakeBbs bbs;
  pio::test::WriteFreshSettings();
  std::string dat;
  for (int n = 1; n <= posts; ++n) dat += Post(n);
  bbs.SetBody(kDatPath, dat);
  const std::string url = bbs.Url("/test/read.cgi/news/" + kKey + "/");
  pio::test::WriteNative(kRecord, pio::test::FoundThreadRecord(url, bbs.Url(kDatPath), "観察スレ").Bytes());
  pio::test::WriteNative("Cache/AllUrl.txt", url);
  setenv("PIO_TIME_SCALE", "3000", 1);
  const pid_t pid = StartPio();
  if (pid <= 0) {
    state.SkipWithError("pio could not be started");
    return;
  }
  // The first visit writes the whole page; two more size checks and the start-up's jobs are over.
  const bool ready = WaitFor([&] { return RecordedPosts() == posts; }) &&
                     WaitFor([&, n = SizeChecks(bbs)] { return SizeChecks(bbs) >= n + 2; });
  if (!ready) state.SkipWithError("the first visit did not finish");
  // Visits that grew the page in place, and those that had to rewrite it (the head's length
  // changed: its time or post count gained a digit).
  long long written = 0, read = 0, whole_written = 0, whole_read = 0;
  int in_place = 0, whole = 0;
  for (auto _ : state) {
    if (!ready) break;
    const ino_t page = PageInode();
    std::map<std::string, long long> before = ProcIo(pid);
    bbs.AppendBody(kDatPath, Post(++posts));
    const bool visited = WaitFor([&] { return RecordedPosts() == posts; });
    const std::size_t checks = SizeChecks(bbs);
    if (!visited || !WaitFor([&] { return SizeChecks(bbs) > checks; })) {
      state.SkipWithError("the growing visit did not finish");
      break;
    }
    std::map<std::string, long long> after = ProcIo(pid);
    if (PageInode() != page) {
      ++whole;
      whole_written += after["wchar"] - before["wchar"];
      whole_read += after["rchar"] - before["rchar"];
      continue;
    }
    ++in_place;
    written += after["wchar"] - before["wchar"];
    read += after["rchar"] - before["rchar"];
  }
  pio::test::StopPio(pid);
  unsetenv("PIO_TIME_SCALE");
  const double grown = in_place > 0 ? in_place : 1;
  state.counters["wchar"] = static_cast<double>(written) / grown;
  state.counters["rchar"] = static_cast<double>(read) / grown;
  state.counters["in_place"] = in_place;
  state.counters["whole"] = whole;
  state.counters["whole_wchar"] = whole > 0 ? static_cast<double>(whole_written) / whole : 0;
  state.counters["whole_rchar"] = whole > 0 ? static_cast<double>(whole_read) / whole : 0;
  state.counters["posts"] = posts;
}
BENCHMARK(BM_ResidentGrowingVisit)->Iterations(12)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
