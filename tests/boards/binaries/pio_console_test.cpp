// The console front end end to end: `pio add-board` and `pio add-thread` on a fresh data
// root against the fake BBS, then the resident `pio`, which must find the board's new thread
// and write pages for both threads into Save/.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "store/board_record.h"
#include "store/fixed_record.h"
#include "store/records.h"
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
  std::filesystem::create_directory("Cache");  // a data folder, as `pio --init` makes one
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
  bbs.SetBody("/test/read.cgi/news/3333333333/1", "<html><head><title>登録するスレ</title></head></html>", "text/html");
  bbs.SetBody("/news/dat/3333333333.dat",
              "名無しさん<>sage<>2009/01/05(月) 08:00:00 ID:qrstUVWX<> 手で登録 <>登録するスレ\n");

  // Refused registrations: an unknown board, an address without its final slash.
  EXPECT_EQ(RunPio({"add-board", bbs.Url("/nosuch/"), U("スレ")}, "refused-board"), 1);
  EXPECT_NE(ReadNative("refused-board.err").find(U("入力項目が不十分か")), std::string::npos)
      << ReadNative("refused-board.err");
  // Not a thread's address at all: a usage error.
  EXPECT_EQ(RunPio({"add-thread", bbs.Url("/test/read.cgi/news/3333333333/x/")}, "refused-thread"), 2);
  EXPECT_EQ(bbs.RequestCount("/test/read.cgi/news/3333333333/1"), 0u);
  // A thread that does not exist: its error page has a title, which is not the thread's.
  EXPECT_EQ(RunPio({"add-thread", bbs.Url("/test/read.cgi/news/4444444444/")}, "missing-thread"), 1);
  EXPECT_NE(ReadNative("missing-thread.err").find(U("登録できないよ")), std::string::npos)
      << ReadNative("missing-thread.err");
  EXPECT_EQ(bbs.RequestCount("/test/read.cgi/news/4444444444/1"), 1u);
  EXPECT_FALSE(ExistsNative("Save/404 Not Found"));

  ASSERT_EQ(RunPio({"add-board", bbs.Url("/news/"), U("見つかる")}, "add-board"), 0) << ReadNative("add-board.err");
  EXPECT_TRUE(ExistsNative("Cache/ita.bbs"));
  // Without its final slash, as a browser may show it: the thread address is registered.
  ASSERT_EQ(RunPio({"add-thread", bbs.Url("/test/read.cgi/news/3333333333")}, "add-thread"), 0)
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

// Every file below `root`, as paths relative to it.
std::vector<std::string> FilesBelow(const std::string& root) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (!e.is_directory()) out.push_back(std::filesystem::relative(e.path(), root).string());
  return out;
}

TEST(PioConsoleTest, HostileBoardNamesWriteNothingOutsideTheDataFolder) {
  ScratchDir scratch;
  FakeBbs bbs;
  // The data folder sits three levels down, so a name climbing out of Cache/ lands inside
  // the scratch folder where the test can see it.
  const std::string data = "l1/l2/l3/data";
  std::filesystem::create_directories(data);
  std::filesystem::current_path(data);
  std::filesystem::create_directory("Cache");
  const std::string port = std::to_string(bbs.port());
  setenv("PIO_MENU_URL", bbs.Url("/bbstable.html").c_str(), 1);
  setenv("PIO_BOARD_DOMAINS", (".0.0.1:" + port + "/").c_str(), 1);

  const std::string hostile_path = "/..\\..\\..\\..\\pwn/";
  const std::string hostile = bbs.Url(hostile_path);
  bbs.SetBody("/bbstable.html",
              "<HTML>【<B>地震</B>】<BR><A HREF=" + hostile + ">ニュース速報</A><br><A HREF=" + bbs.Url("/news/") +
                  ">普通の板</A><br></HTML>",
              "text/html");
  bbs.SetBody(hostile_path + "subject.txt", "1111111111.dat<>見つかるスレ (2)\n");
  bbs.SetBody("/news/subject.txt", "2222222222.dat<>普通のスレ (1)\n");
  bbs.SetBody("/news/dat/2222222222.dat",
              "名無しさん<>sage<>2009/01/05(月) 07:03:05 ID:abcdEFGH<> 普通 <>普通のスレ\n");

  // Typed by the user: refused in words.
  EXPECT_EQ(RunPio({"add-board", hostile, U("見つかる")}, "hostile-board"), 1);
  EXPECT_NE(ReadNative("hostile-board.err").find(U("マスター、その板URLは板の名前がおかしいから登録できないよ。")),
            std::string::npos)
      << ReadNative("hostile-board.err");
  EXPECT_EQ(ReadNative("Cache/ita.bbs").find("pwn"), std::string::npos);

  // Registered by an earlier version: the search pass passes it by without a word.
  BoardRecord board;
  board.board_url = hostile;
  board.board_title = "ニュース速報";
  board.keywords[0] = "見つかる";
  board.subject_url = hostile + "subject.txt";
  WriteNative("Cache/20090101000000001.ita", board.Bytes());
  ASSERT_EQ(RunPio({"add-board", bbs.Url("/news/"), U("普通")}, "add-board"), 0) << ReadNative("add-board.out");

  setenv("PIO_TIME_SCALE", "200", 1);
  pid_t pid = Start({}, "resident");
  unsetenv("PIO_TIME_SCALE");
  ASSERT_GT(pid, 0);
  const std::string page = "Save/" + U("普通のスレ") + "/index.html";
  for (int i = 0; i < 600 && !ExistsNative(page); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(pid, SIGTERM);
  EXPECT_EQ(ExitCode(pid), 0);
  ASSERT_TRUE(ExistsNative(page)) << ReadNative("resident.out") << ReadNative("resident.err");
  EXPECT_EQ(bbs.RequestCount(hostile_path + "subject.txt"), 0u);

  std::filesystem::current_path(scratch.path());
  for (const std::string& file : FilesBelow(scratch.path()))
    EXPECT_EQ(file.rfind(data + "/", 0), 0u) << "written outside the data folder: " << file;
}

}  // namespace
}  // namespace pio::test
