// The cost of keeping the archive's catalogue with 2,000 saved threads: the update after one
// page write (one folder read again, the page rebuilt from the kept rows and replaced
// crash-safely), and the rebuild from the folders at start. Run in a scratch folder under the
// system's temporary folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "archive/catalogue.h"
#include "patrol/thread_page.h"
#include "platform/clock.h"
#include "store/data_file.h"
#include "store/records.h"

namespace {

namespace fs = std::filesystem;
namespace tr = pio::tracked_record;

constexpr int kThreads = 2000;

pio::FixedRecord Header(int i, int res_count) {
  pio::FixedRecord h(tr::kHeaderSize);
  h.SetText(tr::title, "ベンチ用のスレ その" + std::to_string(i));
  h.SetText(tr::folder, "thread" + std::to_string(i));
  h.SetText(tr::thread_url, "http://hoge.2ch.net/test/read.cgi/news/" + std::to_string(1200000000 + i) + "/");
  h.SetText(tr::board_name, "ニュース速報");
  h.SetU16(tr::res_count, static_cast<std::uint16_t>(res_count));
  h.SetU8(tr::id_mode, 2);
  return h;
}

// A data folder with kThreads saved threads (a 200-post page each, every third with pictures).
class Archive {
 public:
  Archive() {
    root_ = fs::temp_directory_path() / ("pio-catalogue-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_);
    previous_ = fs::current_path();
    fs::current_path(root_);
    pio::CreateDataFolders();
    std::string body;
    for (int p = 1; p <= 200; ++p)
      body += "<dt>" + std::to_string(p) + " ：名無しさん</dt><dd> ベンチの書き込みです。少し長めの本文。 <br><br></dd>\r\n";
    const pio::platform::LocalTime now{2009, 1, 5, 7, 3, 5, 0};
    for (int i = 0; i < kThreads; ++i) {
      const std::string folder = "Save/thread" + std::to_string(i);
      fs::create_directories(folder + "/img");
      const int mode = i % 10 == 0 ? pio::PAGE_DOWN : (i % 17 == 0 ? pio::PAGE_SKIP : pio::PAGE_BE);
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
  static Archive archive;
  return archive;
}

void BM_CatalogueUpdateAfterOnePageWrite(benchmark::State& state) {
  Archive& archive = TheArchive();
  pio::RebuildCatalogue();
  const std::string page =
      pio::BuildThreadPage(Header(7, 201), archive.body(), pio::PAGE_BE, {2009, 1, 5, 7, 4, 0, 0});
  for (auto _ : state) pio::CataloguePageWritten("thread7", page);
  state.counters["threads"] = kThreads;
  state.counters["catalogue_bytes"] = static_cast<double>(fs::file_size("Save/index.html"));
}
BENCHMARK(BM_CatalogueUpdateAfterOnePageWrite)->Unit(benchmark::kMillisecond);

void BM_CatalogueRebuildAtStart(benchmark::State& state) {
  TheArchive();
  for (auto _ : state) benchmark::DoNotOptimize(pio::RebuildCatalogue());
  state.counters["threads"] = kThreads;
}
BENCHMARK(BM_CatalogueRebuildAtStart)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
