// Conversion throughput: dats of 100, 1000 and 10000 posts with IDs, trips, references and
// plain links (no saved types, so nothing is downloaded) turned into post fragments, by the
// whole conversion of a visit and by its pure step alone (the draft, no folder, settings or
// progress), beside a memcpy of the same bytes as the reference for the machine's memory speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "patrol/convert.h"
#include "patrol/post_draft.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "require.h"
#include "store/data_file.h"
#include "store/records.h"
#include "store/settings.h"
#include "store/tracked_thread.h"

namespace {

std::string MakeDat(int posts) {
  std::string dat = "名無し<>sage<>2009/01/05(月) 07:00:00 ID:AAAAAAAA<> 前回までのレス <>ベンチスレ\n";
  for (int i = 1; i <= posts; ++i) {
    const std::string n = std::to_string(i);
    std::string name = (i % 5 == 0) ? "コテハン </b>◆Trip" + n + "xx <b>" : "名無しさん";
    std::string mail = (i % 3 == 0) ? "" : "sage";
    std::string id = "Id" + std::string(6 - std::min<std::size_t>(6, n.size()), '0') + n;
    std::string body = " これはテスト書き込み" + n + "です。<br>二行目の本文、少し長めに書いておきます。<br>";
    if (i > 1) {
      const std::string ref = std::to_string(i / 2 + 1);
      body += "<a href=\"../test/read.cgi/bench/1231231230/" + ref + "\" target=\"_blank\">&gt;&gt;" + ref + "</a><br>";
    }
    if (i % 10 == 0) body += "参考 http://example.com/page" + n + " と ttp://example.com/dir/ も見て";
    body += " ";
    dat += name + "<>" + mail + "<>2009/01/05(月) 07:" + std::to_string(10 + i % 50) + ":00 ID:" + id + "<>" + body +
           "<>\n";
  }
  return dat;
}

void BM_ConvertNewPosts(benchmark::State& state) {
  // A scratch data root with the thread's folder, as after its first conversion.
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path previous = fs::current_path(ec);
  const fs::path root = fs::temp_directory_path(ec) / ("pio-bench-" + std::to_string(std::random_device()()));
  fs::create_directories(root, ec);
  fs::current_path(root, ec);
  if (ec) {
    state.SkipWithError("no scratch folder");
    return;
  }
  pio::CreateDataFolders();
  pio_bench::Require(pio::platform::MakeDirectory("Save\\bench"));
  pio::ReplaceSettings(pio::NewSettingsBlock());

  const int posts = static_cast<int>(state.range(0));
  const std::string dat = MakeDat(posts);
  pio::TrackedThreadRecord base;
  base.header.thread_url = "http://host.2ch.net/test/read.cgi/bench/1231231230/";
  base.header.title = "ベンチスレ";
  base.header.folder = "bench";
  base.header.res_count = 1;  // the first line is already converted

  for (auto _ : state) {
    pio::TrackedThreadRecord record = base;
    pio::ConvertResult r = pio::ConvertNewPosts(dat, record, pio::platform::TickCount());
    if (r.res_count != posts + 1) state.SkipWithError("not every post converted");
    benchmark::DoNotOptimize(record.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(dat.size()));
  state.counters["dat_bytes"] = static_cast<double>(dat.size());
  fs::current_path(previous, ec);
  fs::remove_all(root, ec);
}
BENCHMARK(BM_ConvertNewPosts)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The pure step alone: the same dats drafted, with no data root, settings or window.
void BM_DraftNewPosts(benchmark::State& state) {
  const int posts = static_cast<int>(state.range(0));
  const std::string dat = MakeDat(posts);
  for (auto _ : state) {
    pio::PostsDraft draft = pio::DraftNewPosts(dat, 1, pio::CommandWatch{});
    if (draft.posts.size() != static_cast<std::size_t>(posts)) state.SkipWithError("not every post drafted");
    benchmark::DoNotOptimize(draft.markup.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(dat.size()));
  state.counters["dat_bytes"] = static_cast<double>(dat.size());
}
BENCHMARK(BM_DraftNewPosts)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A hostile dat line made only of reference links: the work must grow with its length, not
// with its square.
void BM_ReferenceLine(benchmark::State& state) {
  const std::string link = "<a href=\"../test/read.cgi/bench/1231231230/5\" target=\"_blank\">&gt;&gt;5</a>";
  std::string body;
  while (body.size() < static_cast<std::size_t>(state.range(0)) * 1024) body += link;
  for (auto _ : state) {
    std::string piece = pio::BuildBodyPiece(2, body, "bench");
    benchmark::DoNotOptimize(piece.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(body.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReferenceLine)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond)->Complexity();

void BM_MemcpyOfTheDat(benchmark::State& state) {
  const std::string dat = MakeDat(static_cast<int>(state.range(0)));
  std::string copy(dat.size(), '\0');
  for (auto _ : state) {
    std::memcpy(copy.data(), dat.data(), dat.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(dat.size()));
  state.counters["dat_bytes"] = static_cast<double>(dat.size());
}
BENCHMARK(BM_MemcpyOfTheDat)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
