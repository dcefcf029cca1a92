// `pio search` as a real process in a scratch data folder: handed to a running resident whose
// index was built beside the patrol, its answers and exit statuses, and a resident killed in
// the middle of the first build, after which the index equals one built from nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "patrol/post_draft.h"
#include "patrol/thread_page.h"
#include "store/tracked_thread.h"
#include "support/scratch_dir.h"
#include "support/spawn.h"

namespace pio::test {
namespace {

namespace fs = std::filesystem;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Waits up to 60 s for `done`.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 600; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

struct Result {
  int status;
  std::string out, err;  // UTF-8
};

Result Pio(const std::vector<std::string>& args) {
  static int n = 0;
  const std::string name = "logs/search" + std::to_string(++n);
  fs::create_directories("logs");
  const pid_t pid = SpawnProgram(PIO_BINARY_PATH, args, name + ".out", name + ".err");
  const int status = pid < 0 ? -1 : WaitForExit(pid);
  return Result{status, ReadNative(name + ".out"), ReadNative(name + ".err")};
}

class Resident {
 public:
  Resident() { pid_ = SpawnProgram(PIO_BINARY_PATH, {}, "logs/resident.out", "logs/resident.err"); }
  ~Resident() { Kill(); }
  std::string out() const { return ExistsNative("logs/resident.out") ? ReadNative("logs/resident.out") : ""; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  int Stop() {
    kill(pid_, SIGTERM);
    const int status = WaitForExit(pid_);
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
};

// Save/<folder> with a page of `posts` posts written by the program's page writer; post k says
// "書き込みk" and every third one "乙".
void WritePage(const std::string& folder, int posts) {
  std::string body;
  for (int k = 1; k <= posts; ++k) {
    const std::string line = "名無しさん<>sage<>2024/05/01(水) 10:00:00.00 ID:Id" + std::to_string(k % 7) +
                             "<>書き込み" + std::to_string(k) + (k % 3 == 0 ? " 乙" : "") + " ﾋﾟｵ<>";
    const DatPost post = SplitDatLine(line);
    std::string piece;
    AppendUnlinkedBodyPiece(piece, k, post.body);
    AppendPostPieces(body, k, post, piece);
  }
  TrackedThreadHeader h;
  h.title = "検索のスレ " + folder;
  h.folder = folder;
  h.thread_url = "http://hoge.2ch.net/test/read.cgi/news/1234567890/";
  h.board_name = "ニュース";
  h.res_count = static_cast<std::uint16_t>(posts);
  h.id_mode = IdMode::WithIds;
  fs::create_directories("Save/" + folder);
  WriteThreadPage(h, body, PAGE_BE);
}

// The lines of an answer in order, the separators of the JSON array left out.
std::vector<std::string> Lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < out.size()) {
    std::size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(at, end - at);
    if (!line.empty() && line.back() == ',') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

class SearchConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories("Cache");
    fs::create_directories("NG");
    fs::create_directories("logs");
    // No board table is ever fetched: the patrol has nothing to do but be there.
    setenv("PIO_MENU_URL", "http://127.0.0.1:9/bbstable.html", 1);
  }
  ScratchDir scratch_;
};

TEST_F(SearchConsoleTest, HandedToTheResidentWithItsExitStatuses) {
  WritePage("t1", 6);
  WritePage("t2", 2);
  Resident resident;
  // The resident's index is built beside the patrol: poll until it answers.
  Result found;
  ASSERT_TRUE(WaitFor([&] {
    return (found = Pio({"search", U8(u8"乙")})).status == 0;
  })) << found.err
      << resident.out();
  EXPECT_EQ(found.out, U8(u8"検索のスレ t1\t>>6\t2024/05/01(水) 10:00:00.00\t名無しさん\t書き込み6 [乙] ﾋﾟｵ\t"
                          u8"Save/t1/index.html##r6\n"
                          u8"検索のスレ t1\t>>3\t2024/05/01(水) 10:00:00.00\t名無しさん\t書き込み3 [乙] ﾋﾟｵ\t"
                          u8"Save/t1/index.html##r3\n"));
  EXPECT_TRUE(ExistsNative("Save/search.html"));
  Result json = Pio({"search", U8(u8"ピオ"), "--id", "Id2", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_NE(json.out.find("\"number\":2,\"state\":\"live\""), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("\"number\":1,"), std::string::npos) << json.out;
  Result none = Pio({"search", U8(u8"無い言葉")});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find(U8(u8"見つからなかった")), std::string::npos) << none.err;
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"search"},
                                             {"search", "\"open"},
                                             {"search", U8(u8"乙"), "--since", "2024-02-30x"},
                                             {"search", U8(u8"乙"), "--limit"}}) {
    Result refused = Pio(bad);
    EXPECT_EQ(refused.status, 2) << bad.back();
    EXPECT_NE(refused.err.find("usage: pio search"), std::string::npos) << refused.err;
  }
  EXPECT_EQ(resident.Stop(), 0);
}

TEST_F(SearchConsoleTest, KilledDuringTheFirstBuildThenStartedEqualsAFreshBuild) {
  for (int t = 0; t < 300; ++t) WritePage("t" + std::to_string(t), 60);
  {
    Resident resident;
    ASSERT_TRUE(WaitFor([&] { return resident.out().find(U8(u8"検索の索引を更新中")) != std::string::npos; }))
        << resident.out();
    resident.Kill();
  }
  // Run on its own, the command brings the index up to date first.
  const std::vector<std::string> all = {"search", U8(u8"ピオ"), "--limit", "100000", "--json"};
  Result after_kill = Pio(all);
  ASSERT_EQ(after_kill.status, 0) << after_kill.err;
  for (const char* f : {"Cache/search.db", "Cache/search.db-wal", "Cache/search.db-shm"}) fs::remove(f);
  Result fresh = Pio(all);
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(Lines(after_kill.out), Lines(fresh.out));
  EXPECT_EQ(Lines(fresh.out).size(), 300u * 60u + 2u);  // with the array's brackets
}

}  // namespace
}  // namespace pio::test
