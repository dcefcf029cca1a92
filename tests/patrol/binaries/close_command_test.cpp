// The resident `pio` acting on what a thread says, end to end. A remote CLOSE: it meets an old
// CLOSE command by the master in a thread it converts for the first time, appends that post,
// and shuts itself down the normal way (exit 0, the tracked list and the settings written).
// A series: a thread that fell has its next part found on the subject list, tracked and saved,
// once, also after a restart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/records.h"
#include "store/settings.h"
#include "store/tracked_thread.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"

extern char** environ;

namespace pio::test {
namespace {

const std::string kSignature = "マスター </b>◆Pio.Trip <b>";

pid_t StartPio(const std::string& out_name) {
  std::string binary = PIO_BINARY_PATH;
  char* argv[] = {binary.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (out_name + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (out_name + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Exit code once the program ends by itself within ~60 s; -1 when it had to be killed.
int WaitForExit(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 600; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(CloseCommandTest, AnOldCloseInANewlyTrackedThreadShutsTheProgramDownInOrder) {
  ScratchDir scratch;
  FakeBbs bbs;
  const std::string thread_url = bbs.Url("/test/read.cgi/news/1111111111/");
  // Post 2 is the master's CLOSE from long ago; posts 3 and 4 came after it.
  bbs.SetBody("/news/dat/1111111111.dat", "名無しさん<><>2009/01/05(月) 07:00:00<> はじめ <>ピオのスレ\n" + kSignature +
                                              "<>sage<>2009/01/05(月) 07:01:00<> T Jzkk Yrz. CLOSE <>\n" +
                                              "名無しさん<><>2009/01/05(月) 07:02:00<> 三番目 <>\n"
                                              "名無しさん<><>2009/01/05(月) 07:03:00<> 四番目 <>\n");

  SettingsBlock settings = NewSettingsBlock();
  settings.love_call = true;
  settings.love_call_name = kSignature;
  WriteNative("Cache/Setting.ini", settings.Bytes());
  WriteNative("Cache/AllUrl.txt", thread_url);
  TrackedThreadRecord record;
  record.header.link_file = "20090105070000000.sure";
  record.header.thread_url = thread_url;
  record.header.dat_url = bbs.Url("/news/dat/1111111111.dat");
  record.header.title = "ピオのスレ";
  record.header.folder = "ピオのスレ";
  record.header.origin = ThreadOrigin::User;
  WriteNative("Cache/20090105070000000.cch", record.Bytes());

  // Dated an hour back, so a write at shutdown shows.
  const auto before = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : {"Cache/Setting.ini", "Cache/AllUrl.txt"}) std::filesystem::last_write_time(name, before);

  setenv("PIO_TIME_SCALE", "200", 1);
  pid_t pid = StartPio("resident");
  unsetenv("PIO_TIME_SCALE");
  ASSERT_GT(pid, 0);
  const int exit_code = WaitForExit(pid);
  const std::string log = ReadNative("resident.out");
  ASSERT_EQ(exit_code, 0) << log << ReadNative("resident.err");

  EXPECT_NE(log.find(platform::Utf8FromSjis("【ピオのスレ】で、マスターの書き込み見つけました♪")), std::string::npos)
      << log;
  EXPECT_NE(log.find(platform::Utf8FromSjis("----終了----")), std::string::npos) << log;
  // The command post is on the page; the posts after it wait for the next start.
  const std::string page = ReadNative("Save/" + platform::Utf8FromSjis("ピオのスレ") + "/index.html");
  EXPECT_NE(page.find("T Jzkk Yrz. CLOSE"), std::string::npos);
  EXPECT_EQ(page.find("三番目"), std::string::npos);
  auto saved = TrackedThreadRecord::Parse(ReadNative("Cache/20090105070000000.cch"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->header.res_count, 2);

  // The normal close path wrote both files.
  for (const char* name : {"Cache/Setting.ini", "Cache/AllUrl.txt"})
    EXPECT_GT(std::filesystem::last_write_time(name), before + std::chrono::minutes(30)) << name;
  EXPECT_EQ(ReadNative("Cache/AllUrl.txt"), thread_url);
  EXPECT_EQ(SettingsBlock::Parse(ReadNative("Cache/Setting.ini")).love_call_name, kSignature);
}

// True once `done` holds, polled for up to ~60 s.
template <typename Done>
bool WaitFor(Done done) {
  for (int i = 0; i < 600; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

int RecordsNaming(const std::string& url) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("Cache"))
    if (e.path().extension() == ".cch")
      n += TrackedThreadHeader::Decode(ReadNative("Cache/" + e.path().filename().string())).thread_url == url;
  return n;
}

TEST(FollowSeriesRunTest, AFallenThreadsNextPartIsTrackedAndSavedOnceAcrossARestart) {
  ScratchDir scratch;
  FakeBbs bbs;
  const std::string old_url = bbs.Url("/test/read.cgi/news/1111111111/");
  const std::string next_url = bbs.Url("/test/read.cgi/news/2222222222/");
  bbs.SetBody("/news/dat/1111111111.dat", "", "text/plain", 404);
  bbs.SetBody("/news/subject.txt", "2222222222.dat<>ピオのスレ Part2 (2)\n3333333333.dat<>ピオのスレ Part3 (1)\n");
  bbs.SetBody("/test/read.cgi/news/2222222222/1", "<html><title>ピオのスレ Part2</title></html>", "text/html");
  bbs.SetBody("/news/dat/2222222222.dat", "名無しさん<><>2009/01/05(月) 07:00:00<> 次スレです <>ピオのスレ Part2\n");
  WriteNative("Cache/Setting.ini", NewSettingsBlock().Bytes());
  auto track_old = [&] {
    TrackedThreadRecord record;
    record.header.link_file = "20090105070000000.ita";
    record.header.thread_url = old_url;
    record.header.dat_url = bbs.Url("/news/dat/1111111111.dat");
    record.header.title = "ピオのスレ Part1";
    record.header.folder = "ピオのスレ Part1";
    record.header.origin = ThreadOrigin::Search;
    WriteNative("Cache/20090105070000000.cch", record.Bytes());
    const std::string listed = ExistsNative("Cache/AllUrl.txt") ? ReadNative("Cache/AllUrl.txt") : "";
    WriteNative("Cache/AllUrl.txt", listed + old_url);
  };
  const std::string told = platform::Utf8FromSjis("【ピオのスレ Part1】の次スレ、【ピオのスレ Part2】を見つけたよ。");
  const std::string saved = "Save/" + platform::Utf8FromSjis("ピオのスレ Part2") + "/index.html";

  track_old();
  setenv("PIO_TIME_SCALE", "200", 1);
  pid_t pid = StartPio("first");
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WaitFor([&] { return ExistsNative(saved); })) << ReadNative("first.out") << ReadNative("first.err");
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
  EXPECT_NE(ReadNative(saved).find("次スレです"), std::string::npos);
  EXPECT_EQ(RecordsNaming(next_url), 1);
  EXPECT_EQ(RecordsNaming(bbs.Url("/test/read.cgi/news/3333333333/")), 0);
  const std::string first = ReadNative("first.out");
  EXPECT_NE(first.find(told), std::string::npos) << first;

  // The user ends the next part's tracking; the old thread is tracked and falls again in a
  // later run: its next part is known to have been followed and is not tracked again.
  for (const auto& e : std::filesystem::directory_iterator("Cache"))
    if (e.path().extension() == ".cch" || e.path().extension() == ".sure") std::filesystem::remove(e.path());
  WriteNative("Cache/AllUrl.txt", "");
  track_old();
  // Another thread, whose visit after the fall shows that the fall's visit is over.
  const std::string other_url = bbs.Url("/test/read.cgi/news/4444444444/");
  bbs.SetBody("/news/dat/4444444444.dat", "名無しさん<><>2009/01/05(月) 07:00:00<> 一番目 <>別のスレ\n");
  TrackedThreadRecord other;
  other.header.link_file = "20090105070000000.ita";
  other.header.thread_url = other_url;
  other.header.dat_url = bbs.Url("/news/dat/4444444444.dat");
  other.header.title = other.header.folder = "別のスレ";
  other.header.origin = ThreadOrigin::Search;
  WriteNative("Cache/20090105070000001.cch", other.Bytes());
  WriteNative("Cache/AllUrl.txt", ReadNative("Cache/AllUrl.txt") + other_url);
  pid = StartPio("second");
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(WaitFor([] { return !ExistsNative("Cache/20090105070000000.cch"); })) << ReadNative("second.err");
  bbs.AppendBody("/news/dat/4444444444.dat", "名無しさん<><>2009/01/05(月) 07:01:00<> 二番目 <>\n");
  const std::string other_page = "Save/" + platform::Utf8FromSjis("別のスレ") + "/index.html";
  EXPECT_TRUE(WaitFor([&] {
    return ExistsNative(other_page) && ReadNative(other_page).find("二番目") != std::string::npos;
  })) << ReadNative("second.err");
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
  unsetenv("PIO_TIME_SCALE");
  EXPECT_EQ(RecordsNaming(next_url), 0);
  EXPECT_EQ(ReadNative("second.out").find(told), std::string::npos) << ReadNative("second.out");
}

}  // namespace
}  // namespace pio::test
