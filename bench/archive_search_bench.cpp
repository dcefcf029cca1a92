// The search of the archive on a generated archive (PIO_BENCH_THREADS threads of 500 posts,
// 200 by default: 100,000 posts of Japanese text of the service's kind with ASCII words and
// addresses mixed in). BM_IndexBuild reads every page and builds the index from nothing, beside
// BM_ReadPages, which only reads the same pages (what `cat` would do); its counters give the
// index's size against the posts' text. BM_Query runs each kind of query on the built index,
// beside BM_Grep, `grep -rF` of the same word over Save/. BM_PageGrows is the index's share of
// a visit that adds one post to a 500-post thread. Run in a scratch folder under the system's
// temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "patrol/post_draft.h"
#include "patrol/thread_page.h"
#include "platform/encoding.h"
#include "platform/fs.h"
#include "require.h"
#include "search/index.h"
#include "search/query.h"
#include "search/saved_posts.h"
#include "store/data_file.h"
#include "store/tracked_thread.h"

namespace {

namespace fs = std::filesystem;
using pio_bench::Require;

constexpr int kPostsPerThread = 500;

int Threads() {
  const char* env = std::getenv("PIO_BENCH_THREADS");
  return env && std::atoi(env) > 0 ? std::atoi(env) : 200;
}

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Pieces of posts as the service's users write them (UTF-8, made Shift_JIS for the dat).
const char8_t* const kPieces[] = {u8"乙",
                                  u8"画像",
                                  u8"うｐ",
                                  u8"ダウンロードしました",
                                  u8"ワロタ",
                                  u8"それな",
                                  u8"スレ立て",
                                  u8"今日は",
                                  u8"天気がいい",
                                  u8"ﾊﾟｿｺﾝ",
                                  u8"ＰＩＯ",
                                  u8"pio",
                                  u8"新作の",
                                  u8"アニメ",
                                  u8"実況",
                                  u8"ゲーム",
                                  u8"ニュース",
                                  u8"速報",
                                  u8"すごい",
                                  u8"と思う",
                                  u8"わからん",
                                  u8"草",
                                  u8"example",
                                  u8"windows",
                                  u8"http://example.com/a/b.jpg",
                                  u8"ttp://example.jp/x",
                                  u8"&gt;&gt;1",
                                  u8"（笑）",
                                  u8"。",
                                  u8"、",
                                  u8"東京",
                                  u8"大阪",
                                  u8"電車",
                                  u8"遅延",
                                  u8"の",
                                  u8"が",
                                  u8"を",
                                  u8"に",
                                  u8"は",
                                  u8"で"};

class Archive {
 public:
  Archive() {
    root_ = fs::temp_directory_path() / ("pio-archive-search-bench-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_);
    previous_ = fs::current_path();
    fs::current_path(root_);
    pio::CreateDataFolders();
    std::mt19937 random(7);
    std::vector<std::string> pieces;
    for (const char8_t* p : kPieces) pieces.push_back(pio::platform::SjisFromUtf8(U8(p)));
    const pio::platform::LocalTime now{2024, 5, 1, 12, 0, 0, 0};
    for (int t = 0; t < Threads(); ++t) {
      std::string body;
      for (int p = 1; p <= kPostsPerThread; ++p) {
        std::string text;
        const int words = 8 + static_cast<int>(random() % 40);
        for (int w = 0; w < words; ++w) {
          text += pieces[random() % pieces.size()];
          if (w % 9 == 8) text += " <br> ";
        }
        text_bytes_ += static_cast<std::int64_t>(text.size());
        const std::string line = "名無しさん<>sage<>2024/" + std::to_string(1 + t % 12) + "/" +
                                 std::to_string(1 + p % 28) + "(水) 10:00:00.00 ID:Id" + std::to_string(p % 97) + "<>" +
                                 text + "<>";
        const pio::DatPost post = pio::SplitDatLine(line);
        std::string piece;
        pio::AppendUnlinkedBodyPiece(piece, p, post.body);
        pio::AppendPostPieces(body, p, post, piece);
      }
      pio::TrackedThreadHeader h;
      h.title = "ベンチのスレ" + std::to_string(t);
      h.folder = "thread" + std::to_string(t);
      h.thread_url = "http://hoge.2ch.net/test/read.cgi/news/" + std::to_string(1200000000 + t) + "/";
      h.board_name = t % 2 ? "ニュース速報" : "アニメ";
      h.res_count = kPostsPerThread;
      h.id_mode = pio::IdMode::WithIds;
      fs::create_directories("Save/" + h.folder);
      std::ofstream("Save/" + h.folder + "/index.html", std::ios::binary)
          << pio::BuildThreadPage(h, body, t % 3 ? pio::PAGE_BE : pio::PAGE_DOWN, now);
      folders_.push_back(h.folder);
    }
  }
  ~Archive() {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }

  // Builds the index from every page; returns the posts indexed.
  std::int64_t Build(pio::search::Index& index) {
    index.Close();
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(std::string("Cache/search.db") + suffix);
    Require(index.Open(pio::DataPath(pio::FOLDER_CACHE, "search.db")) == pio::search::OpenResult::Created);
    std::int64_t posts = 0;
    for (const std::string& folder : folders_) {
      std::optional<std::string> page =
          pio::platform::ReadWholeFile(pio::DataPath(pio::FOLDER_SAVE, folder + "\\index.html"));
      Require(page.has_value());
      std::optional<pio::search::SavedThread> thread = pio::search::ReadSavedPosts(*page);
      Require(thread.has_value());
      posts += static_cast<std::int64_t>(thread->posts.size());
      Require(index.PutThread(folder, *thread, {static_cast<std::int64_t>(page->size()), 1}));
    }
    while (index.MergeStep()) {  // as the program's build ends
    }
    Require(index.Checkpoint());
    return posts;
  }

  const std::vector<std::string>& folders() const { return folders_; }
  std::int64_t text_bytes() const { return text_bytes_; }

 private:
  fs::path root_, previous_;
  std::vector<std::string> folders_;
  std::int64_t text_bytes_ = 0;
};

Archive& TheArchive() {
  static Archive archive;
  return archive;
}

// The index built once for the queries.
pio::search::Index& BuiltIndex() {
  static pio::search::Index index;
  static const bool built = (TheArchive().Build(index), true);
  static_cast<void>(built);
  return index;
}

std::int64_t FileBytes(const char* path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

void BM_ReadPages(benchmark::State& state) {
  Archive& archive = TheArchive();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& folder : archive.folders()) {
      std::optional<std::string> page =
          pio::platform::ReadWholeFile(pio::DataPath(pio::FOLDER_SAVE, folder + "\\index.html"));
      bytes += page ? static_cast<std::int64_t>(page->size()) : 0;
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadPages)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_IndexBuild(benchmark::State& state) {
  Archive& archive = TheArchive();
  pio::search::Index index;
  std::int64_t posts = 0;
  for (auto _ : state) posts = archive.Build(index);
  index.Close();
  state.SetItemsProcessed(posts * static_cast<std::int64_t>(state.iterations()));
  state.counters["posts"] = static_cast<double>(posts);
  state.counters["s_per_10k_posts"] =
      benchmark::Counter(static_cast<double>(posts) / 10000.0 * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  const double index_bytes = static_cast<double>(FileBytes("Cache/search.db") + FileBytes("Cache/search.db-wal"));
  state.counters["index_MB"] = index_bytes / 1e6;
  state.counters["text_MB"] = static_cast<double>(archive.text_bytes()) / 1e6;
  state.counters["index_per_text"] = index_bytes / static_cast<double>(archive.text_bytes());
}
BENCHMARK(BM_IndexBuild)->Unit(benchmark::kMillisecond)->Iterations(1);

// The queries by kind: 1, 2, 3 and 8 characters, an ASCII word, two words, a filtered query,
// and two that make the index work hardest: common characters in an order no post has (every
// post holding them is looked at), and two one-character words that nearly every post holds.
const char8_t* const kQueries[] = {u8"乙",
                                   u8"画像",
                                   u8"ワロタ",
                                   u8"ダウンロードしました",
                                   u8"windows",
                                   u8"画像 遅延",
                                   u8"画像 board:アニメ since:2024-03-01 until:2024-04-30",
                                   u8"のがを",
                                   u8"の が"};

void BM_Query(benchmark::State& state) {
  pio::search::Index& index = BuiltIndex();
  const std::string text = U8(kQueries[state.range(0)]);
  pio::search::Query query;
  std::string why;
  Require(pio::search::ParseQuery(text, query, why));
  std::size_t hits = 0;
  for (auto _ : state) {
    std::optional<std::vector<pio::search::Hit>> found = index.Find(query, 100);
    Require(found.has_value());
    hits = found->size();
  }
  state.SetLabel(text);
  state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_Query)->DenseRange(0, 8)->Unit(benchmark::kMillisecond);

// grep -rF of the same word (Shift_JIS, as the pages hold it) over Save/, the files listed.
void BM_Grep(benchmark::State& state) {
  TheArchive();
  std::string word = pio::platform::SjisFromUtf8(U8(kQueries[state.range(0)]));
  const std::string command = "grep -rlF '" + word + "' Save/ > /dev/null";
  for (auto _ : state) Require(std::system(command.c_str()) != -1);
  state.SetLabel(U8(kQueries[state.range(0)]));
}
BENCHMARK(BM_Grep)->DenseRange(0, 4)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(3);

// The index's share of a visit that adds post 501 to a 500-post thread: the page read for what
// is new behind the held posts, and the new post added.
void BM_PageGrows(benchmark::State& state) {
  pio::search::Index& index = BuiltIndex();
  const std::string& folder = TheArchive().folders().front();
  const std::string page = *pio::platform::ReadWholeFile(pio::DataPath(pio::FOLDER_SAVE, folder + "\\index.html"));
  const pio::search::SavedThread whole = *pio::search::ReadSavedPosts(page);
  // The page with one post more, as the page writer would write it.
  const std::size_t end = page.find("</div>", page.rfind("<a name=\"#r")) + 6;
  std::string post = page.substr(page.rfind("<a name=\"#r"), end - page.rfind("<a name=\"#r"));
  const std::string from = std::to_string(kPostsPerThread), to = std::to_string(kPostsPerThread + 1);
  for (std::size_t at = 0; (at = post.find(from, at)) != std::string::npos; at += to.size())
    post.replace(at, from.size(), to);
  const std::string grown = page.substr(0, end) + "\r\n" + post + page.substr(end);
  for (auto _ : state) {
    state.PauseTiming();
    Require(index.PutThread(folder, whole, {1, 1}));  // back to 500 posts
    state.ResumeTiming();
    const std::optional<pio::search::HeldPosts> held = index.Held(folder);
    const std::optional<pio::search::SavedThread> read = pio::search::ReadSavedPosts(grown, held ? &*held : nullptr);
    Require(read && read->tail_only && read->posts.size() == 1);
    Require(index.PutThread(folder, *read, {2, 2}));
  }
}
BENCHMARK(BM_PageGrows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
