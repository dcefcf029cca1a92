// The new-thread search. A steady pass: 50 boards with 1000 subject lines each, one line in
// ten matching its board's keyword, and all 5000 matching threads already tracked, so the
// pass reads every board and finds nothing new (the tracked-list tests dominate). A hostile
// list: one long line holding the keyword everywhere.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "boards/search.h"
#include "net/url_forms.h"
#include "require.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/tracked_list.h"

namespace {

constexpr int kBoards = 50, kLines = 1000, kEvery = 10;

// Writes the boards' records and subject caches; returns the tracked list text.
std::string MakeBoards() {
  std::string tracked;
  for (int b = 0; b < kBoards; ++b) {
    const std::string name = "board" + std::to_string(b);
    const std::string board_url = "http://bench" + std::to_string(b % 7) + ".2ch.net/" + name + "/";
    pio::BoardRecord record;
    record.version = pio::kPioVersion;
    record.board_url = board_url;
    record.subject_url = board_url + "subject.txt";
    record.board_title = "ベンチ板" + std::to_string(b);
    record.keywords[0] = "ピオ";
    pio_bench::Require(pio::WriteTypedRecord("200901050700" + std::to_string(10000 + b) + ".ita", record));

    std::string subjects;
    for (int i = 0; i < kLines; ++i) {
      const std::string key = std::to_string(1231000000 + b * kLines + i);
      const bool match = i % kEvery == 0;
      subjects += key + ".dat<>" + (match ? "ピオのスレ" : "雑談スレ") + std::to_string(i) + " (" +
                  std::to_string(i % 1000 + 1) + ")\n";
      if (match) tracked += pio::ThreadUrlOf(board_url, key);
    }
    pio_bench::Require(pio::WriteDataFile(pio::FOLDER_CACHE, name + ".sjt", subjects, 0));
  }
  return tracked;
}

// A fresh data root made the current folder for one benchmark, removed afterwards.
class ScratchRoot {
 public:
  ScratchRoot() {
    previous_ = std::filesystem::current_path(ec_);
    root_ = std::filesystem::temp_directory_path(ec_) / ("pio-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(root_, ec_);
    std::filesystem::current_path(root_, ec_);
    if (!ec_) pio::CreateDataFolders();
  }
  ~ScratchRoot() {
    pio::SetTrackedListText("");
    std::filesystem::current_path(previous_, ec_);
    std::filesystem::remove_all(root_, ec_);
  }
  bool ok() const { return !ec_; }

 private:
  std::error_code ec_;
  std::filesystem::path previous_, root_;
};

void BM_SteadySearchPass(benchmark::State& state) {
  ScratchRoot root;
  if (!root.ok()) return state.SkipWithError("no scratch folder");
  pio::SetTrackedListText(MakeBoards());
  for (auto _ : state) {
    if (pio::SearchNewThreads() != 0) state.SkipWithError("the pass found threads it should know");
  }
  state.counters["tracked"] = static_cast<double>(kBoards * kLines / kEvery);
}
BENCHMARK(BM_SteadySearchPass)->Unit(benchmark::kMillisecond);

void BM_OneLongMatchingLine(benchmark::State& state) {
  ScratchRoot root;
  if (!root.ok()) return state.SkipWithError("no scratch folder");
  const std::string board_url = "http://bench.2ch.net/long/";
  pio::BoardRecord record;
  record.board_url = board_url;
  record.subject_url = board_url + "subject.txt";
  record.keywords[0] = "ピオ";
  pio_bench::Require(pio::WriteTypedRecord("20090105070000000.ita", record));
  std::string line = "1231231230.dat<>";
  while (line.size() < static_cast<std::size_t>(state.range(0))) line += "ピオピオピオピオ";
  pio_bench::Require(pio::WriteDataFile(pio::FOLDER_CACHE, "long.sjt", line + " (1)\n", 0));
  pio::SetTrackedListText(pio::ThreadUrlOf(board_url, "1231231230"));
  for (auto _ : state) benchmark::DoNotOptimize(pio::SearchNewThreads());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OneLongMatchingLine)->Arg(256 << 10)->Arg(512 << 10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
