// The resident watched while it works: `pio status` during a visit held up by a slow picture,
// the progress line on a terminal (a pseudo-terminal) and never on a file, the helpers' lines
// by their rank, and the priorities the journal reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"
#include "support/spawn.h"
#include "support/tracked_threads.h"

namespace pio::test {
namespace {

std::string S(const std::string& utf8) { return platform::SjisFromUtf8(utf8); }
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Waits up to 90 s for `done`.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 900; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

constexpr int kPictures = 3;
constexpr std::size_t kPictureBytes = 100 * 1024;
const char* const kTitle = "slow pictures";
std::string PicturePath(int i) { return "/up/" + std::to_string(i) + ".jpg"; }

// A thread of three posts, each linking a picture; the second picture comes slowly and is held
// back until the test releases it. A second thread whose dat the server refuses (503).
struct World {
  FakeBbs bbs;
  World() {
    WriteFreshSettings();
    const std::string host = bbs.BaseUrl().substr(7);
    std::string dat;
    for (int i = 1; i <= kPictures; ++i) {
      // The held one is large enough to take longer than any wait below, at its slow pace.
      std::string picture(i == 2 ? 4 * kPictureBytes : kPictureBytes, static_cast<char>('a' + i));
      picture[3] = '\0';
      bbs.SetBody(PicturePath(i), picture, "image/jpeg");
      dat += "名無しさん<>sage<>2009/01/05(月) 07:00:00 ID:P<> 画像 ttp://" + host + PicturePath(i) + " <>" +
             (i == 1 ? kTitle : "") + "\n";
    }
    bbs.SetSlow(PicturePath(2), 1024, 100);
    bbs.SetHeld(PicturePath(2), true);
    bbs.SetBody("/news/dat/1300000001.dat", dat);
    bbs.SetBody("/news/dat/1300000002.dat", "busy", "text/plain", 503);
    const std::string slow = bbs.Url("/test/read.cgi/news/1300000001/");
    const std::string refused = bbs.Url("/test/read.cgi/news/1300000002/");
    WriteNative("Cache/20090105070000001.cch",
                FoundThreadRecord(slow, bbs.Url("/news/dat/1300000001.dat"), kTitle).Bytes());
    WriteNative("Cache/20090105070000002.cch",
                FoundThreadRecord(refused, bbs.Url("/news/dat/1300000002.dat"), "refused").Bytes());
    WriteNative("Cache/AllUrl.txt", slow + refused);
    WriteNative("Cache/ita.bbs", "");  // no board table to fetch from outside
  }
};

// `pio status` beside the resident: its standard output (Shift_JIS).
std::string Status() {
  static int n = 0;
  const std::string name = "logs/status" + std::to_string(++n);
  pid_t pid = SpawnProgram(PIO_BINARY_PATH, {"status"}, name + ".out", name + ".err");
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return S(ReadNative(name + ".out"));
}

// The figure before " KB" on the status's line of the visit under way; -1 when there is none.
long KilobytesInHand(const std::string& status) {
  const std::size_t line = status.find("巡回中：【");
  if (line == std::string::npos) return -1;
  const std::size_t kb = status.find(" KB", line);
  if (kb == std::string::npos) return -1;
  std::size_t from = status.rfind(' ', kb - 1);
  return std::atol(status.substr(from + 1, kb - from - 1).c_str());
}

// The resident, its standard output a file or a pseudo-terminal whose bytes are gathered as
// they come; its standard error a file. The environment is the test's.
class Resident {
 public:
  Resident(const std::vector<std::string>& args, bool terminal) {
    mkdir("logs", 0700);
    if (!terminal) {
      pid_ = SpawnProgram(PIO_BINARY_PATH, args, "logs/resident.out", "logs/resident.err");
      return;
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    std::vector<std::string> argv_text{PIO_BINARY_PATH};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int tty = open(slave.c_str(), O_RDWR);
      const int err = open("logs/resident.err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (tty < 0 || err < 0) _exit(127);
      dup2(tty, STDIN_FILENO);
      dup2(tty, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      close(master_);
      std::vector<char*> argv;
      for (std::string& a : argv_text) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;  // EIO once the resident and its terminal are gone
        std::lock_guard<std::mutex> lock(mu_);
        terminal_.append(buffer, static_cast<std::size_t>(n));
      }
    });
  }
  ~Resident() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) close(master_);
  }
  bool started() const { return pid_ > 0; }
  // The exit status after SIGINT; -1 when it did not end within a minute.
  int Stop() {
    kill(pid_, SIGINT);
    return Wait();
  }
  // The exit status once it ended; -1 when it did not within a minute.
  int Wait() {
    for (int i = 0; i < 600; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return -1;
  }
  // Standard output as the file or the terminal has it (Shift_JIS).
  std::string Out() {
    if (master_ < 0) return S(ReadNative("logs/resident.out"));
    std::lock_guard<std::mutex> lock(mu_);
    return S(terminal_);
  }
  std::string Err() { return S(ReadNative("logs/resident.err")); }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::thread reader_;
  std::mutex mu_;
  std::string terminal_;
};

// Each line of `text` that is not empty, without its CR.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

const std::string kProgressStart = "\r巡回中【" + std::string(kTitle) + "】";
const std::string kClear = "\r\x1b[K";

struct Case {
  const char* name;
  std::vector<std::string> args;
  bool terminal;
  bool journal;
  std::vector<std::string> out_has, err_has, err_lacks;
};

TEST(ProgressTest, StatusDuringAVisitAndTheConsoleLinesByRankTerminalAndJournal) {
  const std::string slow_line = "IzumiKonata: 　" + std::string(kTitle);
  const std::vector<Case> cases = {
      {"default, to a file",
       {},
       false,
       false,
       {"マスター、起動しました。\n", "全処理終了\n"},
       {slow_line + "\n", "IzumiKonata: 　スレ処理中...完了\n", "IzumiKonata: dat サイズ取得失敗: HTTP 503\n",
        "IzumiKonata: 　DATのサイズ取得失敗。困った\n", "IzumiKonata: 起きたぁ～今行く～\n"},
       {"総DL量再計算", "バッファカウンタ更新", "さて、宿題するか。", "datをダウンロード中"}},
      {"--verbose",
       {"--verbose"},
       false,
       false,
       {"全処理終了\n"},
       {slow_line + "\n", "NagatoYuki: ", "総DL量再計算\n", "IzumiKonata: [", "さて、宿題するか。\n"},
       {}},
      {"--quiet",
       {"--quiet"},
       false,
       false,
       {"全処理終了\n"},
       {"IzumiKonata: dat サイズ取得失敗: HTTP 503\n", "IzumiKonata: 　DATのサイズ取得失敗。困った\n"},
       {slow_line, "総DL量再計算", "起きたぁ"}},
      {"under the journal",
       {},
       false,
       true,
       {"<5>マスター、起動しました。\n", "<5>全処理終了\n"},
       {"<6>" + slow_line + "\n", "<3>IzumiKonata: dat サイズ取得失敗: HTTP 503\n",
        "<4>IzumiKonata: 　DATのサイズ取得失敗。困った\n", "<6>IzumiKonata: 　スレ処理中...完了\n"},
       {"総DL量再計算"}},
      {"on a terminal",
       {},
       true,
       false,
       {"マスター、起動しました。\r\n", "全処理終了\r\n", kProgressStart},
       {slow_line + "\n"},
       {"総DL量再計算"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    World world;
    // The patrol's minute in three seconds; the visit's ten minutes stay half a minute.
    setenv("PIO_TIME_SCALE", "20", 1);
    if (c.journal) setenv("JOURNAL_STREAM", "8:12345", 1);
    Resident pio(c.args, c.terminal);
    unsetenv("JOURNAL_STREAM");
    unsetenv("PIO_TIME_SCALE");
    ASSERT_TRUE(pio.started());

    // Held on the second picture for three seconds at least (its bytes come at 10 KB/s): the
    // status tells the visit as far as it went, and the visit is long enough for a progress line.
    std::string status;
    ASSERT_TRUE(WaitFor([&] {
      status = Status();
      return Has(status, "リンク先2/3") && KilobytesInHand(status) >= 100 + 30;
    })) << status;
    EXPECT_TRUE(Has(status, "巡回中：【" + std::string(kTitle) + "】")) << status;
    EXPECT_TRUE(Has(status, "から レス")) << status;
    EXPECT_TRUE(Has(status, "最後の巡回：")) << status;
    if (c.terminal) {
      ASSERT_TRUE(WaitFor([&] { return Has(pio.Out(), kProgressStart); })) << pio.Out();
    }

    world.bbs.SetHeld(PicturePath(2), false);
    ASSERT_TRUE(WaitFor([&] {
      status = Status();
      return Has(status, "巡回中：いまはしてないよ") && Has(status, "【" + std::string(kTitle) + "】");
    })) << status;
    ASSERT_TRUE(WaitFor([&] { return Has(pio.Err(), "dat サイズ取得失敗: HTTP 503"); })) << pio.Err();
    EXPECT_EQ(pio.Stop(), 0);

    const std::string out = pio.Out(), err = pio.Err();
    for (const std::string& part : c.out_has) EXPECT_TRUE(Has(out, part)) << part << "\n" << out;
    for (const std::string& part : c.err_has) EXPECT_TRUE(Has(err, part)) << part << "\n" << err;
    for (const std::string& part : c.err_lacks) EXPECT_FALSE(Has(err, part)) << part << "\n" << err;
    if (c.terminal) {
      // Drawn in place, and gone once the visit was over: a clear follows the last drawing.
      const std::size_t drawn = out.rfind(kProgressStart);
      EXPECT_NE(out.find("\x1b[K", drawn), std::string::npos) << out;
      EXPECT_NE(out.find(kClear, drawn + 1), std::string::npos) << out;
    } else {
      EXPECT_FALSE(Has(out, "\x1b[")) << "a progress line on a file:\n" << out;
      EXPECT_FALSE(Has(out, "巡回中")) << out;
    }
    if (c.journal) {
      for (const std::string& text : {out, err})
        for (const std::string& line : Lines(text))
          EXPECT_TRUE(line.size() > 3 && line[0] == '<' && line[1] >= '3' && line[1] <= '7' && line[2] == '>') << line;
    }
  }
}

// Lets one reader through the pipe at `path` once a reader waits on it (opening it for writing
// then closing it gives the reader an empty read); false when none came within 90 s.
bool LetReaderThrough(const std::string& path) {
  return WaitFor([&] {
    const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return false;  // no reader yet
    close(fd);
    return true;
  });
}

// The catalogue's build at start and an archive operation, each held on a saved page it reads
// (a pipe whose writer the test opens when it is ready): `pio status` answers meanwhile and tells
// the job and how far it is, and the terminal shows it on the progress line.
TEST(ProgressTest, ALongCatalogueBuildOrArchiveOperationSaysHowFarItIs) {
  ScratchDir scratch;
  WriteFreshSettings();
  WriteNative("Cache/ita.bbs", "");  // no board table to fetch
  WriteNative("Save/a/index.html", "<html></html>");
  mkdir("Save/b", 0700);
  ASSERT_EQ(mkfifo("Save/b/index.html", 0600), 0);
  Resident pio({}, true);
  ASSERT_TRUE(pio.started());

  struct Phase {
    const char* status_has;  // the status's line of the job
    const char* line_has;    // the progress line
  };
  const Phase start{"作業中：カタログ作成 ", "\rカタログ作成中 "};
  const Phase archive{"作業中：フォルダ確認 ", "\rフォルダ確認中 "};
  pid_t command = -1;
  for (const Phase* phase : {&start, &archive}) {
    SCOPED_TRACE(phase->status_has);
    if (phase == &archive) {
      ASSERT_TRUE(WaitFor([&] { return Has(pio.Out(), "板常駐とスレ巡回の開始..."); })) << pio.Out();
      command = SpawnProgram(PIO_BINARY_PATH, {"archive", "delete-skipped"}, "logs/archive.out", "logs/archive.err");
      ASSERT_GT(command, 0);
    }
    std::string status;
    ASSERT_TRUE(WaitFor([&] {
      status = Status();
      return Has(status, phase->status_has);
    })) << status;
    EXPECT_TRUE(Has(status, "から ")) << status;
    EXPECT_TRUE(Has(status, "/2\n")) << status;
    ASSERT_TRUE(WaitFor([&] { return Has(pio.Out(), phase->line_has); })) << pio.Out();
    ASSERT_TRUE(LetReaderThrough("Save/b/index.html"));
  }
  int exit_status = -1;
  ASSERT_TRUE(WaitFor([&] { return waitpid(command, &exit_status, WNOHANG) == command; }));
  EXPECT_TRUE(WIFEXITED(exit_status) && WEXITSTATUS(exit_status) == 0) << ReadNative("logs/archive.err");
  const std::string status = Status();
  EXPECT_FALSE(Has(status, "作業中")) << "a job over is no longer told:\n" << status;
  EXPECT_EQ(pio.Stop(), 0);
}

// Run on its own on a terminal, an archive operation shows the same line, gone before its
// answer.
TEST(ProgressTest, AnArchiveOperationOnItsOwnShowsTheLineBeforeItsAnswer) {
  ScratchDir scratch;
  WriteFreshSettings();
  mkdir("Save", 0700);
  mkdir("Save/b", 0700);
  ASSERT_EQ(mkfifo("Save/b/index.html", 0600), 0);
  Resident command({"archive", "delete-skipped"}, true);
  ASSERT_TRUE(command.started());
  const std::string line = "\rフォルダ確認中 0/1 ";
  ASSERT_TRUE(WaitFor([&] { return Has(command.Out(), line); })) << command.Out();
  ASSERT_TRUE(LetReaderThrough("Save/b/index.html"));
  EXPECT_EQ(command.Wait(), 0);
  ASSERT_TRUE(WaitFor([&] { return Has(command.Out(), "削除したフォルダ：0件"); })) << command.Out();
  const std::string out = command.Out();
  const std::size_t answer = out.find("削除したフォルダ：0件");
  EXPECT_NE(out.find(kClear, out.rfind(line)), std::string::npos) << out;
  EXPECT_LT(out.find(kClear, out.rfind(line)), answer) << out;
}

}  // namespace
}  // namespace pio::test
