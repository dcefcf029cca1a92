// Traffic and disk use of one patrol visit and one subject download against the local fake
// BBS: requests, body bytes the server sent, bytes written to files and bytes read from them
// (split into the record, the dat copy and the rest), per visit, for an unchanged 1000-post
// thread, threads of 100, 1000 and 10000 posts with one new post, and an unchanged subject list. The figures are
// counters (per iteration); the times are only for orientation. The server sends bodies in 16 KiB pieces so a client
// that hangs up early is counted for what it really took. "fetched_bytes" is what the program's fetches reported
// received (TM_ADD_DOWNLOADED): the body bytes without those the size check let in.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "boards/search.h"
#include "patrol/patrol.h"
#include "platform/fs.h"
#include "require.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/settings.h"
#include "store/tracked_list.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"
#include "support/nginx_server.h"
#include "support/runtime_stand_in.h"
#include "support/scratch_dir.h"

namespace {

std::atomic<std::uint64_t> g_file_bytes{0};
// Bytes read from files: tracked-thread records, dat copies, everything else.
std::atomic<std::uint64_t> g_read_record{0}, g_read_dat{0}, g_read_other{0};

bool IsRegularFile(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool EndsWith(const char* s, std::size_t n, const char* suffix) {
  const std::size_t k = std::strlen(suffix);
  return n >= k && std::memcmp(s + n - k, suffix, k) == 0;
}

void CountRead(int fd, ssize_t done) {
  if (done <= 0 || !IsRegularFile(fd)) return;
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, path, sizeof path);
  const auto bytes = static_cast<std::uint64_t>(done);
  if (n > 0 && EndsWith(path, static_cast<std::size_t>(n), ".cch")) g_read_record += bytes;
  else if (n > 0 && EndsWith(path, static_cast<std::size_t>(n), ".dat")) g_read_dat += bytes;
  else g_read_other += bytes;
}

}  // namespace

// Every write of the program goes through these two calls; the ones that reach a regular
// file are counted (sockets and pipes are not).
extern "C" ssize_t write(int fd, const void* buf, size_t n) {
  ssize_t done = ::syscall(SYS_write, fd, buf, n);
  if (done > 0 && IsRegularFile(fd)) g_file_bytes += static_cast<std::uint64_t>(done);
  return done;
}
extern "C" ssize_t pwrite(int fd, const void* buf, size_t n, off_t offset) {
  ssize_t done = ::syscall(SYS_pwrite64, fd, buf, n, offset);
  if (done > 0 && IsRegularFile(fd)) g_file_bytes += static_cast<std::uint64_t>(done);
  return done;
}
extern "C" ssize_t pwrite64(int fd, const void* buf, size_t n, off_t offset) { return pwrite(fd, buf, n, offset); }
// And every read of a file through these.
extern "C" ssize_t read(int fd, void* buf, size_t n) {
  ssize_t done = ::syscall(SYS_read, fd, buf, n);
  CountRead(fd, done);
  return done;
}
extern "C" ssize_t pread(int fd, void* buf, size_t n, off_t offset) {
  ssize_t done = ::syscall(SYS_pread64, fd, buf, n, offset);
  CountRead(fd, done);
  return done;
}
extern "C" ssize_t pread64(int fd, void* buf, size_t n, off_t offset) { return pread(fd, buf, n, offset); }

namespace {

constexpr const char* kRecord = "20090105070305042.cch";
constexpr const char* kDatPath = "/bench/dat/1231231230.dat";
constexpr std::size_t kPiece = 16384;

std::string Post(int i) {
  const std::string n = std::to_string(i);
  std::string body = " これはテスト書き込み" + n + "です。<br>二行目の本文、少し長めに書いておきます。<br>";
  if (i > 1) {
    const std::string ref = std::to_string(i / 2 + 1);
    body += "<a href=\"../test/read.cgi/bench/1231231230/" + ref + "\" target=\"_blank\">&gt;&gt;" + ref + "</a> ";
  }
  return "名無しさん<>sage<>2009/01/05(月) 07:" + std::to_string(10 + i % 50) + ":00 ID:Id" + n + "<>" + body + "<>" +
         (i == 1 ? "ベンチスレ" : "") + "\n";
}

std::string Dat(int posts) {
  std::string dat;
  for (int i = 1; i <= posts; ++i) dat += Post(i);
  return dat;
}

// A scratch data root with a tracked thread whose posts (1000 unless told) are converted already.
struct Setup {
  pio::test::ScratchDir scratch;
  pio::test::FakeBbs bbs;
  int posts;

  explicit Setup(int thread_posts = 1000) : posts(thread_posts) {
    pio::CreateDataFolders();
    pio::ReplaceSettings(pio::NewSettingsBlock());
    pio::SetTrackedListText("");
    pio::ThisProgram().debug_mode = true;  // no five-minute rule between the visits
    bbs.SetBody(kDatPath, Dat(posts));
    bbs.SetSlow(kDatPath, kPiece, 0);
    pio::TrackedThreadRecord r;
    const std::string thread_url = bbs.Url("/test/read.cgi/bench/1231231230/");
    r.header.thread_url = thread_url;
    r.header.dat_url = bbs.Url(kDatPath);
    r.header.title = "ベンチスレ";
    r.header.board_name = "ベンチ板";
    r.header.link_file = "20090101000000000.ita";
    r.header.origin = pio::ThreadOrigin::Search;
    r.header.folder = "bench";
    pio_bench::Require(pio::WriteTrackedRecord(kRecord, r));
    pio::AddTracked(thread_url);
    pio::PatrolThread(kRecord);  // the first visit converts every post
  }
  ~Setup() { pio::ThisProgram().debug_mode = false; }
};

// The byte counts the program reported to the commander since the last call.
std::uint64_t TakeFetched() {
  std::uint64_t sum = 0;
  for (const pio::test::Posted& p : pio::test::TakePosted())
    if (p.worker == pio::Worker::NagatoYuki && p.msg == pio::TM_ADD_DOWNLOADED) sum += p.wparam;
  return sum;
}

// Totals over the measured visits, reported per visit.
// The file-byte counts at one moment.
struct FileCounts {
  std::uint64_t written = g_file_bytes.load();
  std::uint64_t read_record = g_read_record.load(), read_dat = g_read_dat.load(), read_other = g_read_other.load();
};

struct Totals {
  double visits = 0, requests = 0, body = 0, fetched = 0, written = 0;
  double read_record = 0, read_dat = 0, read_other = 0;
  void Add(pio::test::FakeBbs& bbs, const FileCounts& from) {
    const FileCounts now;
    visits += 1;
    requests += static_cast<double>(bbs.RequestCount());
    body += static_cast<double>(bbs.BodyBytesSent());
    fetched += static_cast<double>(TakeFetched());
    written += static_cast<double>(now.written - from.written);
    read_record += static_cast<double>(now.read_record - from.read_record);
    read_dat += static_cast<double>(now.read_dat - from.read_dat);
    read_other += static_cast<double>(now.read_other - from.read_other);
  }
  void Report(benchmark::State& state) const {
    state.counters["requests"] = requests / visits;
    state.counters["body_bytes"] = body / visits;
    state.counters["fetched_bytes"] = fetched / visits;
    state.counters["written_bytes"] = written / visits;
    state.counters["read_bytes"] = (read_record + read_dat + read_other) / visits;
    state.counters["read_record"] = read_record / visits;
    state.counters["read_dat_copy"] = read_dat / visits;
    state.counters["read_other"] = read_other / visits;
  }
};

// Clears the server's counts and the reports, and gives the file-byte counts to start from.
FileCounts Start(pio::test::FakeBbs& bbs) {
  bbs.ClearRequests();
  TakeFetched();
  return FileCounts();
}

void BM_UnchangedThreadVisit(benchmark::State& state) {
  Setup s;
  pio::PatrolThread(kRecord);  // settles the stored size
  Totals totals;
  for (auto _ : state) {
    const FileCounts from = Start(s.bbs);
    pio::PatrolThread(kRecord);
    totals.Add(s.bbs, from);
  }
  totals.Report(state);
}
BENCHMARK(BM_UnchangedThreadVisit)->Iterations(20)->Unit(benchmark::kMillisecond);

// The saved page's size now.
double PageBytes() { return static_cast<double>(pio::platform::FileSize("Save\\bench\\index.html").value_or(0)); }

// One new post on a thread of state.range(0) posts: what a growing visit writes and reads,
// and how that compares with what the post adds to the page ("page_growth").
void BM_OneNewPostVisit(benchmark::State& state) {
  Setup s(static_cast<int>(state.range(0)));
  pio::PatrolThread(kRecord);
  Totals totals;
  double growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.bbs.AppendBody(kDatPath, Post(++s.posts));
    const FileCounts from = Start(s.bbs);
    const double page_before = PageBytes();
    state.ResumeTiming();
    pio::PatrolThread(kRecord);
    totals.Add(s.bbs, from);
    state.PauseTiming();
    growth += PageBytes() - page_before;
    state.ResumeTiming();
  }
  totals.Report(state);
  state.counters["page_growth"] = growth / totals.visits;
  state.counters["written_per_growth"] = totals.written / growth;
  std::optional<pio::TrackedThreadRecord> r = pio::ReadTrackedRecord(kRecord);
  if (!r || r->header.res_count != s.posts) state.SkipWithError("the new posts were not converted");
}
BENCHMARK(BM_OneNewPostVisit)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_UnchangedSubjectList(benchmark::State& state) {
  pio::test::ScratchDir scratch;
  pio::test::FakeBbs bbs;
  pio::CreateDataFolders();
  pio::ReplaceSettings(pio::NewSettingsBlock());
  std::string subjects;
  for (int i = 0; i < 1000; ++i)
    subjects += std::to_string(1231230000 + i) + ".dat<>ベンチ用のスレッドその" + std::to_string(i) + " (" +
                std::to_string(i % 1000) + ")\n";
  bbs.SetBody("/bench/subject.txt", subjects);
  bbs.SetSlow("/bench/subject.txt", kPiece, 0);
  pio::BoardRecord board;
  board.board_url = bbs.Url("/bench/");
  board.subject_url = bbs.Url("/bench/subject.txt");
  board.board_title = "ベンチ板";
  pio_bench::Require(pio::WriteTypedRecord("20090101000000000.ita", board));
  pio::DownloadSubjects();  // the first download fills the cache
  Totals totals;
  for (auto _ : state) {
    const FileCounts from = Start(bbs);
    pio::DownloadSubjects();
    totals.Add(bbs, from);
  }
  totals.Report(state);
  if (!pio::platform::FileExists("Cache\\bench.sjt")) state.SkipWithError("no subject cache");
}
BENCHMARK(BM_UnchangedSubjectList)->Iterations(20)->Unit(benchmark::kMillisecond);

// Whole downloads from a real web server (Debian's nginx, gzip on for text): the first visit
// of a 1000-post thread and a changed subject list of 1000 threads. "plain_bytes" is the
// body as stored, "fetched_bytes" what crossed the network.
// A scratch data root served by nginx; false (the benchmark skipped) without nginx.
struct NginxRoot {
  pio::test::ScratchDir scratch;
  pio::test::NginxServer nginx;
  bool Ready(benchmark::State& state) {
    if (!nginx.ok()) {
      state.SkipWithError(nginx.why().c_str());
      return false;
    }
    pio::CreateDataFolders();
    pio::ReplaceSettings(pio::NewSettingsBlock());
    pio::SetTrackedListText("");
    return true;
  }
};

void BM_FirstVisitFromNginx(benchmark::State& state) {
  NginxRoot root;
  if (!root.Ready(state)) return;
  pio::test::NginxServer& nginx = root.nginx;
  pio::ThisProgram().debug_mode = true;
  const std::string dat = Dat(1000);
  nginx.Put(kDatPath, dat);
  double fetched = 0, visits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pio::DeleteTrackedRecord(kRecord);
    pio::platform::RemoveTree("Save\\bench");
    pio::TrackedThreadRecord r;
    r.header.thread_url = nginx.Url("/test/read.cgi/bench/1231231230/");
    r.header.dat_url = nginx.Url(kDatPath);
    r.header.title = "ベンチスレ";
    r.header.link_file = "20090101000000000.ita";
    r.header.origin = pio::ThreadOrigin::Search;
    r.header.folder = "bench";
    pio_bench::Require(pio::WriteTrackedRecord(kRecord, r));
    TakeFetched();
    state.ResumeTiming();
    pio::PatrolThread(kRecord);
    fetched += static_cast<double>(TakeFetched());
    visits += 1;
  }
  pio::ThisProgram().debug_mode = false;
  state.counters["plain_bytes"] = static_cast<double>(dat.size());
  state.counters["fetched_bytes"] = fetched / visits;
  std::optional<pio::TrackedThreadRecord> r = pio::ReadTrackedRecord(kRecord);
  if (!r || r->header.res_count != 1000) state.SkipWithError("the posts were not converted");
}
BENCHMARK(BM_FirstVisitFromNginx)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ChangedSubjectListFromNginx(benchmark::State& state) {
  NginxRoot root;
  if (!root.Ready(state)) return;
  pio::test::NginxServer& nginx = root.nginx;
  std::string subjects;
  for (int i = 0; i < 1000; ++i)
    subjects += std::to_string(1231230000 + i) + ".dat<>ベンチ用のスレッドその" + std::to_string(i) + " (" +
                std::to_string(i % 1000) + ")\n";
  nginx.Put("/bench/subject.txt", subjects);
  pio::BoardRecord board;
  board.board_url = nginx.Url("/bench/");
  board.subject_url = nginx.Url("/bench/subject.txt");
  board.board_title = "ベンチ板";
  pio_bench::Require(pio::WriteTypedRecord("20090101000000000.ita", board));
  double fetched = 0, runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Without the cached list the whole list is asked for, as after any change.
    pio::DeleteDataFile(pio::FOLDER_CACHE, "bench.sjt");
    TakeFetched();
    state.ResumeTiming();
    pio::DownloadSubjects();
    fetched += static_cast<double>(TakeFetched());
    runs += 1;
  }
  state.counters["plain_bytes"] = static_cast<double>(subjects.size());
  state.counters["fetched_bytes"] = fetched / runs;
  if (!pio::platform::FileExists("Cache\\bench.sjt")) state.SkipWithError("no subject cache");
}
BENCHMARK(BM_ChangedSubjectListFromNginx)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
