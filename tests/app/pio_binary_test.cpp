// Runs the built `pio` in a scratch folder: start-up, SIGTERM, files written, exit status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/encoding.h"
#include "support/scratch_dir.h"

#ifndef PIO_BINARY
#error "PIO_BINARY must name the built pio executable"
#endif

namespace pio::test {
namespace {

class PioProcess {
 public:
  // `flag`: one option for the resident ("--verbose"), or none.
  explicit PioProcess(const char* flag = nullptr) {
    pid_ = fork();
    if (pid_ == 0) {
      if (!std::freopen("out.txt", "w", stdout) || !std::freopen("err.txt", "w", stderr)) _exit(126);
      setenv("PIO_TIME_SCALE", "100", 1);
      setenv("PIO_MENU_URL", "http://127.0.0.1:9/bbstable.html", 1);  // nothing listens there
      execl(PIO_BINARY, "pio", flag, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~PioProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Stdout so far, as Shift_JIS so that it compares with this file's literals.
  static std::string Out() { return platform::SjisFromUtf8(ReadNative("out.txt")); }
  static std::string Err() { return platform::SjisFromUtf8(ReadNative("err.txt")); }

  bool WaitForOut(const std::string& part) {
    for (int i = 0; i < 1000; ++i) {
      if (Out().find(part) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The exit status, or -1 when it did not end in time.
  int Stop(int sig) {
    kill(pid_, sig);
    for (int i = 0; i < 1500; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

TEST(PioBinaryTest, RunsUntilSignalledThenSavesAndSaysGoodbye) {
  // SIGHUP: a closed terminal or a lost ssh session.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    ScratchDir dir;
    // With the helpers' bookkeeping, which holds the test message.
    PioProcess pio("--verbose");
    ASSERT_TRUE(pio.WaitForOut("板常駐とスレ巡回の開始...\n")) << PioProcess::Out();
    EXPECT_TRUE(ExistsNative("Cache") && ExistsNative("Save") && ExistsNative("NG"));
    EXPECT_EQ(PioProcess::Out().rfind("マスター、起動しました。\nメインスレッドのピオです。\n", 0), 0u);
    ASSERT_EQ(pio.Stop(sig), 0) << PioProcess::Out() << PioProcess::Err();

    std::string settings = ReadNative("Cache/Setting.ini");
    ASSERT_EQ(settings.size(), 420u);
    EXPECT_EQ(static_cast<unsigned char>(settings[0]) | static_cast<unsigned char>(settings[1]) << 8, 16);
    EXPECT_TRUE(ExistsNative("Cache/AllUrl.txt"));
    std::string out = PioProcess::Out();
    EXPECT_NE(out.find("終了準備中..."), std::string::npos);
    EXPECT_NE(out.find("\n全スレッド終了確認\n全処理終了\n"), std::string::npos) << out;
    std::string err = PioProcess::Err();
    for (const char* line : {"NagatoYuki: ...起動完了。指示を請う。\n", "NagatoYuki: [1] テストメッセージ受信\n",
                             "TainakaRitsu: 起動できたよ！\n", "IzumiKonata: 起きたぁ～今行く～\n",
                             "NagatoYuki: 私の役目は終えた。存在を抹消する。\n", "TainakaRitsu: バイバイ。また明日。\n",
                             "IzumiKonata: ふぅ～疲れた。\n"}) {
      EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
    }
  }
}

TEST(PioBinaryTest, HelpListsTheSubcommands) {
  ScratchDir dir;
  std::string cmd = std::string(PIO_BINARY) + " --help > help.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::string help = ReadNative("help.txt");
  for (const char* sub : {"pio add-board URL KEYWORD1", "pio add-thread [--force] URL", "pio update-ng"})
    EXPECT_NE(help.find(sub), std::string::npos) << sub;
  EXPECT_FALSE(ExistsNative("Cache")) << "--help touches no data";
}

}  // namespace
}  // namespace pio::test
