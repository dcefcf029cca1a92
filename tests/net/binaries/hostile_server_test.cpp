// The resident `pio` against a hostile server: a failed visit says why beside the character's
// line, an endless dat after a sane size check is given up at its limit with the process's
// memory bounded, a drip is given up at its deadline, and a request hung on a silent server
// does not hold up the shutdown. The figures measured (peak
// memory, seconds) are printed for the record; only outcomes are asserted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>  // brings the clocks; <chrono> itself cannot be compiled for a CP932 target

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

using Clock = std::chrono::steady_clock;

constexpr const char* kDat = "/news/dat/1111111111.dat";

double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A resident `pio` in the scratch folder, its program clock `scale` times faster.
class Resident {
 public:
  explicit Resident(const char* scale = "100") {
    setenv("PIO_TIME_SCALE", scale, 1);
    setenv("PIO_MENU_URL", "http://127.0.0.1:9/bbstable.html", 1);  // nothing listens there
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed blocks in a quarantine of 256 MB, which the peak would
    // count as the program's memory; a small one leaves the figure to the program's buffers.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string sanitizer_options = sanitizer ? sanitizer : "";
    setenv("ASAN_OPTIONS", (sanitizer_options + (sanitizer ? ":" : "") + "quarantine_size_mb=16").c_str(), 1);
#endif
    std::string binary = PIO_BINARY_PATH;
    char* argv[] = {binary.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "pio.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "pio.err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    unsetenv("PIO_TIME_SCALE");
    unsetenv("PIO_MENU_URL");
#if defined(__SANITIZE_ADDRESS__)
    if (sanitizer) setenv("ASAN_OPTIONS", sanitizer_options.c_str(), 1);
    else unsetenv("ASAN_OPTIONS");
#endif
  }
  ~Resident() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }
  // The debug panes (stderr), as Shift_JIS so that they compare with this file's literals.
  static std::string Panes() { return platform::SjisFromUtf8(ReadNative("pio.err")); }

  bool WaitForPanes(const std::string& part, int seconds) {
    for (int i = 0; i < seconds * 20; ++i) {
      if (Panes().find(part) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Peak resident memory so far, in KiB (VmHWM); 0 when unreadable.
  long PeakKib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
  }
  // The exit status after `sig`, or -1 when the program did not end within a minute.
  int Stop(int sig) {
    kill(pid_, sig);
    for (int i = 0; i < 1200; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  bool exited_ = false;
};

// The end of a failed dat download. Only this part: the commander's timer lines can land in
// the pane between it and "datをダウンロード中..." while the download hangs.
const char* const kDatFailed = "失敗...なんで？";

class HostileServerTest : public ::testing::Test {
 protected:
  // One tracked thread whose dat is on the fake BBS; the board table is there already.
  void SetUp() override {
    const std::string thread_url = bbs.Url("/test/read.cgi/news/1111111111/");
    WriteNative("Cache/Setting.ini", NewSettingsBlock().Bytes());
    WriteNative("Cache/AllUrl.txt", thread_url);
    WriteNative("Cache/ita.bbs", "");
    TrackedThreadRecord record;
    record.header.link_file = "20090105070000000.sure";
    record.header.thread_url = thread_url;
    record.header.dat_url = bbs.Url(kDat);
    record.header.title = "hostile";
    record.header.folder = "hostile";
    record.header.origin = ThreadOrigin::User;
    WriteNative("Cache/20090105070000000.cch", record.Bytes());
  }
  void WaitForRequest(const std::string& method) {
    for (int i = 0; i < 1200; ++i) {
      for (const RecordedRequest& r : bbs.Requests())
        if (r.path == kDat && r.method == method) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  ScratchDir scratch;
  FakeBbs bbs;
};

// A visit that fails keeps the character's line as it is; why it failed follows on a line of
// its own in the patrol helper's pane (standard error): the server's answer, or the
// transport's words.
TEST_F(HostileServerTest, AFailedVisitSaysWhyOnTheHelpersLine) {
  bbs.SetBody(kDat, "<html>busy</html>", "text/html", 503);
  bbs.SetHeadStatus(kDat, 200);  // the size check still sees a file: the download says why
  // A second thread whose server accepts no connection.
  const std::string closed_url = "http://127.0.0.1:9/test/read.cgi/news/2222222222/";
  TrackedThreadRecord record;
  record.header.link_file = "20090105070000001.sure";
  record.header.thread_url = closed_url;
  record.header.dat_url = "http://127.0.0.1:9/news/dat/2222222222.dat";
  record.header.title = "closed";
  record.header.folder = "closed";
  record.header.origin = ThreadOrigin::User;
  WriteNative("Cache/20090105070000001.cch", record.Bytes());
  WriteNative("Cache/AllUrl.txt", bbs.Url("/test/read.cgi/news/1111111111/") + closed_url);
  Resident pio;
  ASSERT_GT(pio.pid(), 0);
  const std::string failed = std::string(kDatFailed) + "\nIzumiKonata: dat 取得失敗: HTTP 503\n";
  const std::string no_size =
      "　DATのサイズ取得失敗。困った\nIzumiKonata: dat サイズ取得失敗: Failed to connect to 127.0.0.1 port 9";
  ASSERT_TRUE(pio.WaitForPanes(failed, 120)) << Resident::Panes();
  ASSERT_TRUE(pio.WaitForPanes(no_size, 120)) << Resident::Panes();
  EXPECT_EQ(pio.Stop(SIGINT), 0);
  // curl's words end with the system's for the refused connection.
  const std::string panes = Resident::Panes();
  const std::size_t line = panes.find(no_size);
  const std::string reason = panes.substr(line, panes.find('\n', line + no_size.size()) - line);
  EXPECT_NE(reason.find("(Connection refused)"), std::string::npos) << reason;
  // The main log (standard output) hears none of it.
  const std::string log = platform::SjisFromUtf8(ReadNative("pio.out"));
  EXPECT_EQ(log.find("HTTP 503"), std::string::npos) << log;
  EXPECT_EQ(log.find("取得失敗:"), std::string::npos) << log;
}

TEST_F(HostileServerTest, AnEndlessDatFailsWithMemoryBounded) {
  bbs.SetBody(kDat, "name<><>2009/01/05<> body <>hostile\n");
  bbs.SetEndless(kDat);
  Resident pio;
  ASSERT_GT(pio.pid(), 0);
  ASSERT_TRUE(pio.WaitForPanes(kDatFailed, 120)) << Resident::Panes();
  const long peak = pio.PeakKib();
  std::printf("peak memory after an endless dat: %ld KiB (VmHWM)\n", peak);
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 256 * 1024) << "the dat limit is 64 MiB";
  EXPECT_EQ(pio.Stop(SIGINT), 0) << "the program goes on after the failed download";
}

TEST_F(HostileServerTest, ADripIsGivenUpAtTheDeadline) {
  bbs.SetBody(kDat, std::string(1 << 20, 'd'));
  bbs.SetSlow(kDat, 2, 500);  // 4 bytes a second: never a stall
  Resident pio;
  ASSERT_GT(pio.pid(), 0);
  WaitForRequest("GET");
  const auto asked = Clock::now();
  ASSERT_TRUE(pio.WaitForPanes(kDatFailed, 120)) << Resident::Panes();
  std::printf("gave up on a 4 byte/s drip after %.1f s (dat deadline 180 s at time scale 100, never below 30 s)\n",
              SecondsSince(asked));
  EXPECT_EQ(pio.Stop(SIGINT), 0);
}

TEST_F(HostileServerTest, ACloseRequestEndsAHungSizeCheck) {
  bbs.SetBody(kDat, "never sent");
  bbs.SetSilent(kDat);
  Resident pio("1");  // real time: the size check's own deadline (30 s) is far off
  ASSERT_GT(pio.pid(), 0);
  WaitForRequest("HEAD");
  ASSERT_FALSE(bbs.Requests().empty()) << "the patrol never asked for the size";
  const auto asked = Clock::now();
  EXPECT_EQ(pio.Stop(SIGINT), 0) << Resident::Panes();
  std::printf("stopped on SIGINT %.1f s after a hung size check began\n", SecondsSince(asked));
}

}  // namespace
}  // namespace pio::test
