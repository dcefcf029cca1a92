// The resident `pio` killed with SIGKILL at random moments, again and again, while it upgrades
// an old data folder, searches a board and patrols the threads it found (images served slowly,
// so kills land inside visits); then one clean run. Afterwards each thread has exactly one
// record and one entry in the tracked list, no thread sits in the fallback folder because of a
// kill, no temporary file is left anywhere, the upgrade is complete, and no kill leaves a file
// of the archive's catalogue torn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "store/fixed_record.h"
#include "store/records.h"
#include "store/settings.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace pio::test {
namespace {

constexpr int kThreads = 12, kOldBoards = 40, kKills = 60;

pid_t StartPio(const std::string& out_name) {
  char* argv[] = {const_cast<char*>(PIO_BINARY_PATH), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (out_name + ".out").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (out_name + ".err").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// The exit status, 128 + signal when killed, -1 when it did not end within a minute.
int WaitForExit(pid_t pid) {
  for (int i = 0; i < 3000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

std::string Key(int i) { return std::to_string(1231231200 + i); }
std::string Title(int i) { return "ピオの追跡スレ" + std::to_string(i); }

// A dat of a few posts, two of them linking an image each.
std::string Dat(FakeBbs& bbs, int i) {
  std::string dat = "名無しさん<>sage<>2009/01/05(月) 07:00:00 ID:abcdEFGH<> 最初 <>" + Title(i) + "\n";
  for (int n = 2; n <= 6; ++n) {
    std::string body = " 書き込み" + std::to_string(n);
    if (n == 3 || n == 5) body += " " + bbs.Url("/img/" + Key(i) + "_" + std::to_string(n) + ".jpg");
    dat += "名無しさん<><>2009/01/05(月) 07:0" + std::to_string(n) + ":00 ID:ijklMNOP<>" + body + " <>\n";
  }
  return dat;
}

std::string OldSettings() {
  std::string s(416, '\0');
  s[0] = 3;
  s.replace(9, 4, "koTe");
  return s;
}

std::string OldBoard(const std::string& board_url) {
  FixedRecord r(board_record::kOldSize);
  r.SetText(board_record::board_url, board_url);
  r.SetText(board_record::subject_url, board_url + "subject.txt");
  r.SetText(board_record::board_title, "ニュース速報");
  r.SetText(Field{171, 33}, "ピオの追跡");
  return r.bytes();
}

enum class Upgrade { NotStarted, Partial, Done };

// Done: Setting.ini says 16 and every board record has the new layout. Not started: the
// settings and every board record are still as the old version left them.
Upgrade UpgradeState() {
  const std::string settings = ReadNative("Cache/Setting.ini");
  int old_boards = 0, new_boards = 0;
  for (const auto& e : std::filesystem::directory_iterator("Cache"))
    if (e.path().extension() == ".ita") ++(e.file_size() == board_record::kSize ? new_boards : old_boards);
  if (settings.size() >= 2 && FixedRecord(420, settings).U16(0) == kPioVersion && old_boards == 0) return Upgrade::Done;
  if (settings.size() == 416 && new_boards == 0) return Upgrade::NotStarted;
  return Upgrade::Partial;
}

std::vector<std::string> TempFiles() {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator("."))
    if (e.path().filename().string().find(".pio-tmp-") != std::string::npos) out.push_back(e.path().string());
  return out;
}

// The catalogue's files that a kill left torn: the page must end as the page does, and each
// data file in Save (the live file and the archive files it names) must be whole. None may be
// missing once the live file names it.
std::vector<std::string> TornCatalogueFiles() {
  std::vector<std::string> torn;
  if (ExistsNative("Save/index.html") && !ReadNative("Save/index.html").ends_with("</html>\n"))
    torn.push_back("index.html");
  if (!ExistsNative("Save/index-live.js")) return torn;
  const std::string live = ReadNative("Save/index-live.js");
  std::vector<std::string> names{"index-live.js"};
  if (live.starts_with("pioCatalogue("))
    for (int k = 1, n = std::atoi(live.c_str() + 13); k <= n; ++k)
      names.push_back("index-archive-" + std::to_string(k) + ".js");
  for (const std::string& name : names) {
    const std::string path = "Save/" + name;
    if (!ExistsNative(path) || !ReadNative(path).starts_with("pioCatalogue(") || !ReadNative(path).ends_with("]);\n"))
      torn.push_back(name);
  }
  return torn;
}

struct RecordCensus {
  std::map<std::string, int> per_address;
  std::vector<std::string> folders;
  int total = 0;
};

RecordCensus Records() {
  RecordCensus census;
  for (const auto& e : std::filesystem::directory_iterator("Cache")) {
    if (e.path().extension() != ".cch") continue;
    const std::string bytes = ReadNative("Cache/" + e.path().filename().string());
    if (bytes.size() < TrackedThreadHeader::kSize) continue;
    TrackedThreadHeader header = TrackedThreadHeader::Decode(bytes);
    ++census.per_address[header.thread_url];
    census.folders.push_back(header.folder);
    ++census.total;
  }
  return census;
}

TEST(KillRestartTest, RepeatedKillsLeaveNoDuplicateNoLeftoverAndAFinishedUpgrade) {
  ScratchDir scratch;
  FakeBbs bbs;
  const std::string port = std::to_string(bbs.port());
  setenv("PIO_MENU_URL", bbs.Url("/bbstable.html").c_str(), 1);
  setenv("PIO_BOARD_DOMAINS", (".0.0.1:" + port + "/").c_str(), 1);
  setenv("PIO_TIME_SCALE", "200", 1);

  const std::string board_url = bbs.Url("/news/");
  bbs.SetBody("/bbstable.html", "<HTML>【<B>地震</B>】<BR><A HREF=" + board_url + ">ニュース速報</A><br></HTML>",
              "text/html");
  std::string subjects;
  for (int i = 0; i < kThreads; ++i) {
    subjects += Key(i) + ".dat<>" + Title(i) + " (6)\n";
    subjects += std::to_string(1231239000 + i) + ".dat<>関係ないスレ" + std::to_string(i) + " (1)\n";
    bbs.SetBody("/news/dat/" + Key(i) + ".dat", Dat(bbs, i));
    for (int n : {3, 5}) {
      const std::string path = "/img/" + Key(i) + "_" + std::to_string(n) + ".jpg";
      bbs.SetBody(path, std::string("\xFF\xD8\xFF\xE0", 4) + std::string(24 * 1024, '\0'), "image/jpeg");
      bbs.SetSlow(path, 4096, 30);  // about 200 ms each, so kills land between images and pages
    }
  }
  bbs.SetBody("/news/subject.txt", subjects);

  // An old data folder: version-3 settings and old board records, all for the one board.
  std::filesystem::create_directories("Cache");
  WriteNative("Cache/Setting.ini", OldSettings());
  for (int b = 0; b < kOldBoards; ++b)
    WriteNative("Cache/2009010507000" + std::to_string(1000 + b) + ".ita", OldBoard(board_url));

  std::mt19937 random(4242);
  std::map<Upgrade, int> upgrade_after_kill;
  int max_records = 0;
  std::size_t temps_seen = 0;  // summed over the kills; each start removes those of the kills before
  int catalogues_seen = 0;     // kills after which the catalogue's files were there to check
  for (int k = 0; k < kKills; ++k) {
    // The first kills sweep the first 200 ms after the start, where the upgrade runs.
    const int delay_ms = k < 20 ? 10 * k : 50 + static_cast<int>(random() % 1500);
    pid_t pid = StartPio("killed");
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    kill(pid, SIGKILL);
    ASSERT_EQ(WaitForExit(pid), 128 + SIGKILL);
    ++upgrade_after_kill[UpgradeState()];
    temps_seen += TempFiles().size();
    EXPECT_EQ(TornCatalogueFiles(), std::vector<std::string>{}) << "after kill " << k;
    catalogues_seen += ExistsNative("Save/index-live.js");
    max_records = std::max(max_records, Records().total);
  }

  // One clean run: every thread gets its page, then an orderly stop.
  pid_t pid = StartPio("clean");
  ASSERT_GT(pid, 0);
  auto all_pages = [] {
    for (int i = 0; i < kThreads; ++i)
      if (!ExistsNative("Save/" + platform::Utf8FromSjis(Title(i)) + "/index.html")) return false;
    return true;
  };
  for (int i = 0; i < 1200 && !all_pages(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kill(pid, SIGTERM);
  ASSERT_EQ(WaitForExit(pid), 0) << ReadNative("clean.out") << ReadNative("clean.err");
  unsetenv("PIO_TIME_SCALE");

  std::cout << "[ counts   ] " << kKills << " kills: " << upgrade_after_kill[Upgrade::NotStarted]
            << " before the upgrade, " << upgrade_after_kill[Upgrade::Partial] << " during it, "
            << upgrade_after_kill[Upgrade::Done] << " after it; " << temps_seen
            << " temporary files seen after them; at most " << max_records << " records between kills; "
            << catalogues_seen << " left a catalogue to check\n";

  EXPECT_EQ(UpgradeState(), Upgrade::Done);
  const std::string settings = ReadNative("Cache/Setting.ini");
  ASSERT_EQ(settings.size(), settings_layout::kSize);
  EXPECT_EQ(FixedRecord(settings_layout::kSize, settings).Text(settings_layout::handle), "koTe");
  for (const auto& e : std::filesystem::directory_iterator("Cache")) {
    if (e.path().extension() != ".ita") continue;
    FixedRecord board(board_record::kSize, ReadNative("Cache/" + e.path().filename().string()));
    EXPECT_EQ(board.Text(board_record::keywords[0]), "ピオの追跡") << e.path();
    EXPECT_EQ(board.Text(board_record::keywords[1]), "") << e.path();
  }

  RecordCensus census = Records();
  EXPECT_EQ(census.total, kThreads);
  const std::string tracked = ReadNative("Cache/AllUrl.txt");
  for (int i = 0; i < kThreads; ++i) {
    const std::string address = bbs.Url("/test/read.cgi/news/" + Key(i) + "/");
    EXPECT_EQ(census.per_address[address], 1) << address;
    const std::size_t first = tracked.find(address);
    EXPECT_NE(first, std::string::npos) << address;
    EXPECT_EQ(tracked.find(address, first + 1), std::string::npos) << address << " listed twice";
  }
  for (const std::string& folder : census.folders) EXPECT_EQ(folder.find("ピオの特製フォルダ"), std::string::npos);
  EXPECT_FALSE(ExistsNative("Save/" + platform::Utf8FromSjis("ピオの特製フォルダ")));
  EXPECT_EQ(TempFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pio::test
