// The console front end end to end: `pio add-board` and `pio add-thread` on a fresh data
// root against the fake BBS, then the resident `pio`, which must find the board's new thread
// and write pages for both threads into Save/.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"
#include "support/spawn.h"

namespace pio::test {
namespace {

// Starts the program in the current folder with stdout and stderr going to files there.
pid_t Start(const std::vector<std::string>& args, const std::string& out_name) {
  return SpawnProgram(PIO_BINARY_PATH, args, out_name + ".out", out_name + ".err");
}

int ExitCode(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunPio(const std::vector<std::string>& args, const std::string& out_name) {
  pid_t pid = Start(args, out_name);
  return pid < 0 ? -1 : ExitCode(pid);
}

// UTF-8 of a Shift_JIS literal (the sources are compiled to Shift_JIS).
std::string U(const std::string& sjis) { return platform::Utf8FromSjis(sjis); }

TEST(PioConsoleTest, RegisteredBoardAndThreadEndUpAsPagesInSave) {
  ScratchDir scratch;
  FakeBbs bbs;
  const std::string port = std::to_string(bbs.port());
  setenv("PIO_MENU_URL", bbs.Url("/bbstable.html").c_str(), 1);
  setenv("PIO_BOARD_DOMAINS", (".0.0.1:" + port + "/").c_str(), 1);

  bbs.SetBody("/bbstable.html",
              "<HTML>【<B>地震</B>】<BR><A HREF=" + bbs.Url("/news/") + ">ニュース速報</A><br></HTML>", "text/html");
  bbs.SetBody("/news/subject.txt", "1111111111.dat<>見つかるスレ (2)\n2222222222.dat<>関係ないスレ (1)\n");
  bbs.SetBody("/news/dat/1111111111.dat",
              "名無しさん<>sage<>2009/01/05(月) 07:03:05 ID:abcdEFGH<> 検索で来たよ <>見つかるスレ\n"
              "名無しさん<><>2009/01/05(月) 07:04:00 ID:ijklMNOP<> ２ <>\n");
  bbs.SetBody("/test/read.cgi/news/3333333333/1", "<html><head><title>登録するスレ</title></head></html>",
              "text/html");
  bbs.SetBody("/news/dat/3333333333.dat",
              "名無しさん<>sage<>2009/01/05(月) 08:00:00 ID:qrstUVWX<> 手で登録 <>登録するスレ\n");

  // Refused registrations: an unknown board, an address without its final slash.
  EXPECT_EQ(RunPio({"add-board", bbs.Url("/nosuch/"), U("スレ")}, "refused-board"), 1);
  EXPECT_NE(ReadNative("refused-board.out").find(U("入力項目が不十分か")), std::string::npos)
      << ReadNative("refused-board.out");
  EXPECT_EQ(RunPio({"add-thread", bbs.Url("/test/read.cgi/news/3333333333")}, "refused-thread"), 1);
  EXPECT_EQ(bbs.RequestCount("/test/read.cgi/news/3333333333/1"), 0u);

  ASSERT_EQ(RunPio({"add-board", bbs.Url("/news/"), U("見つかる")}, "add-board"), 0) << ReadNative("add-board.err");
  EXPECT_TRUE(ExistsNative("Cache/ita.bbs"));
  ASSERT_EQ(RunPio({"add-thread", bbs.Url("/test/read.cgi/news/3333333333/")}, "add-thread"), 0)
      << ReadNative("add-thread.out") << ReadNative("add-thread.err");
  EXPECT_EQ(ReadNative("Cache/AllUrl.txt"), bbs.Url("/test/read.cgi/news/3333333333/"));

  // The resident program, its clock sped up so the patrol comes round every few hundred ms.
  setenv("PIO_TIME_SCALE", "200", 1);
  pid_t pid = Start({}, "resident");
  unsetenv("PIO_TIME_SCALE");
  ASSERT_GT(pid, 0);
  const std::string found_page = "Save/" + U("見つかるスレ") + "/index.html";
  const std::string registered_page = "Save/" + U("登録するスレ") + "/index.html";
  for (int i = 0; i < 600 && !(ExistsNative(found_page) && ExistsNative(registered_page)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(pid, SIGTERM);
  EXPECT_EQ(ExitCode(pid), 0);

  ASSERT_TRUE(ExistsNative(found_page)) << ReadNative("resident.out") << ReadNative("resident.err");
  ASSERT_TRUE(ExistsNative(registered_page)) << ReadNative("resident.out") << ReadNative("resident.err");
  // Pages are Shift_JIS, as are the literals here.
  EXPECT_NE(ReadNative(found_page).find("検索で来たよ"), std::string::npos);
  EXPECT_NE(ReadNative(registered_page).find("手で登録"), std::string::npos);
}

}  // namespace
}  // namespace pio::test
