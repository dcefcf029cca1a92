// The cost of keeping the archive's catalogue with 2,000 saved threads: the update after one
// page write (one folder read again, its data file rebuilt from the kept rows and replaced
// crash-safely), and the rebuild from the folders at start. BM_GrowingVisit reports, for 50 and
// 2,000 saved fallen threads and one tracked 10-post thread gaining a post per visit, the bytes
// the page and the catalogue write per visit and the bytes the rebuild at start reads (the
// process's own read and write counts). Run in a scratch folder under the system's temporary
// folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "archive/catalogue.h"
#include "patrol/thread_page.h"
#include "platform/clock.h"
#include "store/data_file.h"
#include "store/records.h"
#include "store/tracked_thread.h"

namespace {

namespace fs = std::filesystem;

constexpr int kThreads = 2000;

pio::TrackedThreadHeader Header(int i, int res_count) {
  pio::TrackedThreadHeader h;
  h.title = "ベンチ用のスレ その" + std::to_string(i);
  h.folder = "thread" + std::to_string(i);
  h.thread_url = "http://hoge.2ch.net/test/read.cgi/news/" + std::to_string(1200000000 + i) + "/";
  h.board_name = "ニュース速報";
  h.res_count = static_cast<std::uint16_t>(res_count);
  h.id_mode = pio::IdMode::WithIds;
  return h;
}

// A scratch data folder with `threads` saved threads (a 200-post page each, every third with
// pictures), in mixed states or all fallen.
class Archive {
 public:
  explicit Archive(int threads, bool all_fallen = false) {
    root_ = fs::temp_directory_path() / ("pio-catalogue-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_);
    previous_ = fs::current_path();
    fs::current_path(root_);
    pio::CreateDataFolders();
    std::string body;
    for (int p = 1; p <= 200; ++p)
      body += "<dt>" + std::to_string(p) +
              " ：名無しさん</dt><dd> ベンチの書き込みです。少し長めの本文。 <br><br></dd>\r\n";
    const pio::platform::LocalTime now{2009, 1, 5, 7, 3, 5, 0};
    for (int i = 0; i < threads; ++i) {
      const std::string folder = "Save/thread" + std::to_string(i);
      fs::create_directories(folder + "/img");
      int mode = i % 10 == 0 ? pio::PAGE_DOWN : (i % 17 == 0 ? pio::PAGE_SKIP : pio::PAGE_BE);
      if (all_fallen) mode = pio::PAGE_DOWN;
      std::ofstream(folder + "/index.html", std::ios::binary) << pio::BuildThreadPage(Header(i, 200), body, mode, now);
      if (i % 3 == 0)
        for (int k = 1; k <= 3; ++k) std::ofstream(folder + "/img/000" + std::to_string(k) + "_1.jpg") << "JFIF";
    }
    body_ = body;
  }
  ~Archive() {
    pio::StopCatalogue();
    fs::current_path(previous_);
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const std::string& body() const { return body_; }

 private:
  fs::path root_, previous_;
  std::string body_;
};

Archive& TheArchive() {
  static Archive archive(kThreads);
  return archive;
}

void BM_CatalogueUpdateAfterOnePageWrite(benchmark::State& state) {
  Archive& archive = TheArchive();
  pio::RebuildCatalogue();
  const std::string page = pio::BuildThreadPage(Header(7, 201), archive.body(), pio::PAGE_BE, {2009, 1, 5, 7, 4, 0, 0});
  for (auto _ : state) pio::CataloguePageWritten("thread7", page);
  state.counters["threads"] = kThreads;
  state.counters["live_file_bytes"] = static_cast<double>(fs::file_size("Save/index-live.js"));
}
BENCHMARK(BM_CatalogueUpdateAfterOnePageWrite)->Unit(benchmark::kMillisecond);

void BM_CatalogueRebuildAtStart(benchmark::State& state) {
  TheArchive();
  for (auto _ : state) benchmark::DoNotOptimize(pio::RebuildCatalogue());
  state.counters["threads"] = kThreads;
}
BENCHMARK(BM_CatalogueRebuildAtStart)->Unit(benchmark::kMillisecond);

// The process's bytes read and written through system calls so far (Linux).
struct Io {
  double read = 0, written = 0;
};
Io IoNow() {
  std::ifstream in("/proc/self/io");
  std::map<std::string, double> v;
  std::string key;
  double n = 0;
  while (in >> key >> n) v[key] = n;
  return {v["rchar:"], v["wchar:"]};
}

double g_catalogue_written = 0;
void MeasuredCatalogueUpdate(const std::string& folder, const std::string& page) {
  const Io before = IoNow();
  pio::CataloguePageWritten(folder, page);
  g_catalogue_written += IoNow().written - before.written;
}

// One growing visit's writes: the page (with its crash-safe replace) and the catalogue's update.
void BM_GrowingVisit(benchmark::State& state) {
  const int fallen = static_cast<int>(state.range(0));
  Archive archive(fallen, true);
  pio::TrackedThreadHeader h = Header(fallen, 10);
  h.folder = "tracked";
  fs::create_directories("Save/tracked");
  std::string body;
  int posts = 0;
  auto grow = [&] {
    ++posts;
    body += "<dt>" + std::to_string(posts) + " ：名無しさん</dt><dd> 新しい書き込み。 <br><br></dd>\r\n";
    h.res_count = static_cast<std::uint16_t>(posts);
  };
  while (posts < 10) grow();
  pio::WriteThreadPage(h, body, pio::PAGE_BE);  // the tracked thread's page before the start

  const Io start = IoNow();
  pio::RebuildCatalogue();
  const double startup_read = IoNow().read - start.read;
  static constexpr pio::PageWrittenHook kMeasured = &MeasuredCatalogueUpdate;
  const pio::PageWrittenHookScope measured(&kMeasured);
  // The first visit after the start moves the thread out of its archive file; later ones do not.
  grow();
  g_catalogue_written = 0;
  pio::WriteThreadPage(h, body, pio::PAGE_BE);
  const double first_visit_catalogue = g_catalogue_written;

  double visits = 0, written = 0;
  g_catalogue_written = 0;
  for (auto _ : state) {
    grow();
    const Io before = IoNow();
    pio::WriteThreadPage(h, body, pio::PAGE_BE);
    written += IoNow().written - before.written;
    ++visits;
  }
  state.counters["saved_threads"] = fallen;
  state.counters["catalogue_B_per_visit"] = g_catalogue_written / visits;
  state.counters["page_B_per_visit"] = (written - g_catalogue_written) / visits;
  state.counters["catalogue_B_first_visit"] = first_visit_catalogue;
  state.counters["startup_read_B"] = startup_read;
}
BENCHMARK(BM_GrowingVisit)->Arg(50)->Arg(2000)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
