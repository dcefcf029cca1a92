// The console program as a resident, run as a real process in a scratch data folder: one
// resident per folder, subcommands handed to it (and run on their own without one), the
// files after its shutdown, its signals, and the commands' answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "support/fake_bbs.h"
#include "support/scratch_dir.h"
#include "support/spawn.h"

namespace pio::test {
namespace {

namespace fs = std::filesystem;

// UTF-8 of a Shift_JIS literal (the sources are compiled to Shift_JIS), and back.
std::string U(const std::string& sjis) { return platform::Utf8FromSjis(sjis); }
std::string S(const std::string& utf8) { return platform::SjisFromUtf8(utf8); }

// Waits up to 60 s for `done`.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 600; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return done();
}

// Starts pio with stdout and stderr going to logs/NAME.out and .err (outside the data folders).
pid_t Start(const std::vector<std::string>& args, const std::string& name, int stdout_fd = -1) {
  fs::create_directories("logs");
  return SpawnProgram(PIO_BINARY_PATH, args, "logs/" + name + ".out", "logs/" + name + ".err", stdout_fd);
}

std::string Out(const std::string& name) { return S(ReadNative("logs/" + name + ".out")); }
std::string Err(const std::string& name) { return S(ReadNative("logs/" + name + ".err")); }

// Exit status, 128 + signal for a killed process, -1 when it did not end within 60 s.
int Wait(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 600; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

struct Result {
  int status;
  std::string out, err;  // Shift_JIS
};

Result Pio(const std::vector<std::string>& args) {
  static int n = 0;
  std::string name = "cmd" + std::to_string(++n);
  pid_t pid = Start(args, name);
  int status = pid < 0 ? -1 : Wait(pid);
  return Result{status, Out(name), Err(name)};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A resident pio in the current folder, killed at the end if a test left it running.
class Resident {
 public:
  explicit Resident(const std::string& name = "resident", int stdout_fd = -1) : name_(name) {
    pid_ = Start({}, name, stdout_fd);
  }
  ~Resident() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Up() {
    return WaitFor([&] { return Has(Out(name_), "板常駐とスレ巡回の開始..."); });
  }
  int Stop(int sig = SIGTERM) {
    kill(pid_, sig);
    int status = Wait(pid_);
    pid_ = -1;
    return status;
  }
  pid_t pid() const { return pid_; }
  std::string out() const { return Out(name_); }

 private:
  std::string name_;
  pid_t pid_ = -1;
};

// Every file below the data folders with its size and modification time.
std::map<std::string, std::string> FolderState() {
  std::map<std::string, std::string> state;
  for (const char* top : {"Cache", "Save", "NG"}) {
    if (!fs::exists(top)) continue;
    for (const auto& e : fs::recursive_directory_iterator(top)) {
      struct stat st {};
      ::lstat(e.path().c_str(), &st);
      state[e.path().string()] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                                 std::to_string(st.st_mtim.tv_nsec);
    }
  }
  return state;
}

std::int32_t NgCount(const std::string& settings) {
  return static_cast<std::int32_t>(static_cast<unsigned char>(settings[4]) | static_cast<unsigned char>(settings[5]) << 8 |
                                   static_cast<unsigned char>(settings[6]) << 16 |
                                   static_cast<unsigned char>(settings[7]) << 24);
}

std::string Field(const std::string& settings, std::size_t at) {
  return std::string(settings.c_str() + at);  // NUL-terminated inside the block
}

class ResidentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("PIO_MENU_URL", bbs_.Url("/bbstable.html").c_str(), 1);
    setenv("PIO_BOARD_DOMAINS", (".0.0.1:" + std::to_string(bbs_.port()) + "/").c_str(), 1);
    unsetenv("PIO_TIME_SCALE");  // no periodic job: only the shutdown saves
    bbs_.SetBody("/bbstable.html",
                 "<HTML>【<B>地震</B>】<BR><A HREF=" + bbs_.Url("/news/") + ">ニュース速報</A><br></HTML>",
                 "text/html");
    bbs_.SetBody("/news/subject.txt", "2222222222.dat<>関係ないスレ (1)\n");
    for (const char* id : {"3333333333", "4444444444"}) {
      bbs_.SetBody(std::string("/test/read.cgi/news/") + id + "/1",
                   std::string("<html><head><title>スレ") + id + "</title></head></html>", "text/html");
      bbs_.SetBody(std::string("/news/dat/") + id + ".dat",
                   "名無しさん<>sage<>2009/01/05(月) 08:00:00 ID:qrstUVWX<> 手で登録 <>スレ\n");
    }
  }
  std::string Thread(const char* id) { return bbs_.Url(std::string("/test/read.cgi/news/") + id + "/"); }

  // Registers a board and two threads, removes the first thread by its list line, sets the
  // options and the NG sizes; checks each answer.
  void RunRegistrations() {
    fs::create_directories("NG");
    WriteNative("NG/bad.jpg", std::string(1234, 'x'));
    Result r = Pio({"add-board", bbs_.Url("/news/"), U("見つかる")});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "【ニュース速報】の板、登録したよ。")) << r.out;
    for (const char* id : {"3333333333", "4444444444"}) {
      r = Pio({"add-thread", Thread(id)});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_TRUE(Has(r.out, std::string("【スレ") + id + "】、追跡するね。")) << r.out;
    }
    r = Pio({"list", "threads"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "全部で2件だよ。")) << r.out;
    EXPECT_TRUE(Has(r.out, "1: ") && Has(r.out, "2: ")) << r.out;
    // The line of the first thread, whatever the list's order.
    std::string first_line = Has(r.out.substr(0, r.out.find("2: ")), "3333333333") ? "1" : "2";
    r = Pio({"remove", "threads", first_line});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "リストから消したよ。")) << r.out;
    r = Pio({"remove", "threads", "5"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.out, "5番の項目は無いよ。")) << r.out;
    r = Pio({"list", "boards"});
    EXPECT_TRUE(Has(r.out, "全部で1件だよ。")) << r.out;

    r = Pio({"update-ng"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "NGファイルデータ更新...1件登録。")) << r.out;
    fs::create_directories("archive");
    r = Pio({"options", "--love-call", "on", "--handle", U("ピオ"), "--trip", "abc", "--save-dat", "on", "--archive",
             "archive/"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "オプション、保存したよ。")) << r.out;
    r = Pio({"options"});
    EXPECT_TRUE(Has(r.out, "ラブコール：on\nコテ：ピオ\n酉：abc\ndatも保存：on\n移動先：archive/\n")) << r.out;
  }

  // What RunRegistrations did, as the files hold it.
  void ExpectRegistrationsStored() {
    EXPECT_EQ(ReadNative("Cache/AllUrl.txt"), Thread("4444444444"));
    std::string settings = ReadNative("Cache/Setting.ini");
    ASSERT_EQ(settings.size(), 420u);
    EXPECT_EQ(NgCount(settings), 1);
    EXPECT_EQ(settings[8], 1);                       // love call
    EXPECT_EQ(Field(settings, 9), "ピオ");           // handle
    EXPECT_EQ(Field(settings, 60), "abc");           // trip
    EXPECT_EQ(Field(settings, 214), "archive/");     // archive folder
    EXPECT_EQ(settings[415], 1);                     // raw dat
    int ita = 0, sure = 0, cch = 0;
    for (const auto& e : fs::directory_iterator("Cache")) {
      std::string ext = e.path().extension().string();
      ita += ext == ".ita";
      sure += ext == ".sure";
      cch += ext == ".cch";
    }
    EXPECT_EQ(ita, 1);
    EXPECT_EQ(sure, 1);  // the removed registration is gone
    EXPECT_EQ(cch, 2);   // the removed thread's record stays, marked to stop
  }

  ScratchDir scratch_;
  FakeBbs bbs_;
};

TEST_F(ResidentTest, SecondResidentIsRefusedAndTouchesNothing) {
  Resident first;
  ASSERT_TRUE(first.Up()) << first.out();
  // Its command channel is for its own user only.
  struct stat channel {};
  ASSERT_EQ(::stat("Cache/pio.sock", &channel), 0);
  EXPECT_TRUE(S_ISSOCK(channel.st_mode));
  EXPECT_EQ(channel.st_mode & 0777, 0600u);
  std::map<std::string, std::string> before = FolderState();
  Result second = Pio({});
  EXPECT_EQ(second.status, 1);
  EXPECT_TRUE(Has(second.out, "マスター、このフォルダではもうピオが常駐してるよ。")) << second.out;
  EXPECT_EQ(FolderState(), before);
  EXPECT_EQ(first.Stop(), 0);
}

TEST_F(ResidentTest, SubcommandsBesideAResidentAreKeptByItsShutdown) {
  Resident resident;
  ASSERT_TRUE(resident.Up()) << resident.out();
  RunRegistrations();
  ASSERT_EQ(resident.Stop(), 0) << resident.out();
  ExpectRegistrationsStored();
  // The resident said it too: the commands ran there.
  EXPECT_TRUE(Has(resident.out(), "【ニュース速報】の板、登録したよ。")) << resident.out();
}

TEST_F(ResidentTest, SubcommandsWithoutAResidentStoreTheSame) {
  RunRegistrations();
  ExpectRegistrationsStored();
  // A resident started afterwards finds it all and keeps it.
  Resident resident;
  ASSERT_TRUE(resident.Up()) << resident.out();
  ASSERT_EQ(resident.Stop(), 0);
  ExpectRegistrationsStored();
}

// Two commands at once without a resident: each loads the tracked list and saves it at its
// end, so run together one would save over the other's address.
TEST_F(ResidentTest, CommandsOnTheirOwnAtOnceLoseNothing) {
  ASSERT_EQ(Pio({"add-board", bbs_.Url("/news/"), U("見つかる")}).status, 0);  // the board table
  pid_t a = Start({"add-thread", Thread("3333333333")}, "a");
  pid_t b = Start({"add-thread", Thread("4444444444")}, "b");
  EXPECT_EQ(Wait(a), 0) << Out("a") << Err("a");
  EXPECT_EQ(Wait(b), 0) << Out("b") << Err("b");
  std::string urls = ReadNative("Cache/AllUrl.txt");
  EXPECT_TRUE(Has(urls, Thread("3333333333"))) << urls;
  EXPECT_TRUE(Has(urls, Thread("4444444444"))) << urls;
}

// The Delete button in each view, by the line `pio list` shows, with and without a resident.
TEST_F(ResidentTest, RemoveDeletesTheListedLineInEachView) {
  for (bool with_resident : {false, true}) {
    SCOPED_TRACE(with_resident ? "beside a resident" : "on its own");
    ScratchDir folder;
    ASSERT_EQ(Pio({"add-board", bbs_.Url("/news/"), U("見つかる")}).status, 0);
    ASSERT_EQ(Pio({"add-thread", Thread("3333333333")}).status, 0);
    std::unique_ptr<Resident> resident;
    if (with_resident) {
      resident = std::make_unique<Resident>();
      ASSERT_TRUE(resident->Up()) << resident->out();
    }
    Result r = Pio({"list", "cache"});
    EXPECT_TRUE(Has(r.out, "1: ") && Has(r.out, "全部で1件だよ。")) << r.out;
    for (const char* view : {"cache", "boards"}) {
      SCOPED_TRACE(view);
      r = Pio({"remove", view, "1"});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_TRUE(Has(r.out, "リストから消したよ。")) << r.out;
      EXPECT_TRUE(Has(Pio({"list", view}).out, "全部で0件だよ。"));
      r = Pio({"remove", view, "1"});
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(Has(r.out, "[ピオ] 削除する項目が無いんだけど・・・?")) << r.out;
    }
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"remove", "cache", "0"}, {"remove", "cache", "x"}, {"remove", "all", "1"}, {"list", "all"}}) {
      r = Pio(wrong);
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(Has(r.err, "usage: pio " + wrong[0])) << r.err;
    }
    if (resident) {
      EXPECT_EQ(resident->Stop(), 0);
    }
    // The board record is gone; the thread's record stays, marked to stop at its next visit.
    for (const auto& e : fs::directory_iterator("Cache")) EXPECT_NE(e.path().extension(), ".ita");
  }
}

TEST_F(ResidentTest, StatusTellsWhetherAResidentRunsHere) {
  Result none = Pio({"status"});
  EXPECT_EQ(none.status, 0);
  EXPECT_TRUE(Has(none.out, "マスター、ここではピオは常駐してないよ。")) << none.out;
  EXPECT_FALSE(ExistsNative("Cache")) << "asking changes nothing";

  Resident resident;
  ASSERT_TRUE(resident.Up()) << resident.out();
  Result running = Pio({"status"});
  EXPECT_EQ(running.status, 0);
  EXPECT_TRUE(Has(running.out, "マスター、ピオはここで常駐してるよ。(pid " + std::to_string(resident.pid()) + ")"))
      << running.out;
  for (const char* line : {"起動：", "追跡中のスレ：", "登録した板：0", "後で取り直すリンク：0", "総DL量", "最後の巡回：", "最後の検索："})
    EXPECT_TRUE(Has(running.out, line)) << line << "\n" << running.out;
  EXPECT_EQ(resident.Stop(), 0);
}

// The dialogs' refusals and results, the same with and without a resident.
TEST_F(ResidentTest, OptionsAndArchiveGiveTheDialogsAnswers) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::string long_handle(51, 'h');
  const std::vector<Case> cases = {
      {{"options", "--love-call", "on"}, 1, "[ピオ] 未入力の項目がありますよ。"},
      {{"options", "--love-call", "on", "--handle", long_handle, "--trip", "t"},
       1,
       "[ピオ] マスター、コテと酉が長すぎてピオには覚えきれないよ。。。"},
      {{"options", "--handle", "h"}, 1, "ラブコールがoffだと、コテと酉は入れられないよ。"},
      {{"options", "--archive", "nowhere/"}, 1, "[ピオ] 指定されたフォルダが見つからないみたいなんですけど。。。"},
      {{"options", "--save-dat", "maybe"}, 1, ""},
      {{"archive", "move-fallen"}, 1, "[ピオ] 指定されたフォルダが見つからないみたいなんですけど。。。"},
      {{"archive", "delete-word", U("消す")}, 0, "実行中...\n消すスレ\n完了\n"},
      {{"archive", "delete-skipped"}, 0, "実行中...\n完了\n"},
      {{"archive", "delete-short", "19"}, 1, ""},
      {{"archive", "delete-word", ""}, 1, ""},
  };
  for (bool with_resident : {false, true}) {
    SCOPED_TRACE(with_resident ? "beside a resident" : "on its own");
    fs::create_directories("Save/" + U("消すスレ"));
    WriteNative("Save/" + U("消すスレ") + "/index.html", "<html></html>");
    fs::create_directories("Save/" + U("残すスレ"));
    std::unique_ptr<Resident> resident;
    if (with_resident) {
      resident = std::make_unique<Resident>();
      ASSERT_TRUE(resident->Up()) << resident->out();
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args[0] + " " + c.args[1]);
      Result r = Pio(c.args);
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      EXPECT_TRUE(Has(r.out, c.says)) << r.out;
      if (c.status == 1 && *c.says == '\0') {
        EXPECT_TRUE(Has(r.err, "usage: pio ")) << r.err;
      }
    }
    EXPECT_FALSE(ExistsNative("Save/" + U("消すスレ")));
    EXPECT_TRUE(ExistsNative("Save/" + U("残すスレ")));
    if (resident) {
      EXPECT_EQ(resident->Stop(), 0);
    }
    // Nothing refused was stored: on its own nothing was written at all, and the resident
    // saved its untouched block.
    if (!with_resident) {
      EXPECT_FALSE(ExistsNative("Cache/Setting.ini"));
      continue;
    }
    std::string settings = ReadNative("Cache/Setting.ini");
    ASSERT_EQ(settings.size(), 420u);
    EXPECT_EQ(settings[8], 0);
    EXPECT_EQ(Field(settings, 214), "");
    EXPECT_EQ(settings[415], 0);
  }
}

// The version reply record: "PIO\0", the version, the message and the download address.
std::string VersionReply(int version, const std::string& message) {
  std::string r(208, '\0');
  r.replace(0, 3, "PIO");
  r[4] = static_cast<char>(version & 0xFF);
  r[5] = static_cast<char>(version >> 8);
  r.replace(6, message.size(), message);
  r.replace(107, 9, "http://x/");
  return r;
}

// The version check reports; this build never fetches or starts a new executable.
TEST_F(ResidentTest, CheckUpdateReportsAndNeverReplacesItself) {
  setenv("PIO_UPDATE_URL", bbs_.Url("/pio/").c_str(), 1);
  struct Case {
    int version;  // 0: an error page instead of the reply; -1: no server at all
    int status;
    std::vector<const char*> says;
  };
  const std::vector<Case> cases = {
      {16, 0, {"バージョンアップチェック\n", "バージョンアップ必要無し。\n", "ダウンロードURL：\nhttp://x/\n"}},
      {17, 0, {"[17] 新しいピオです", "このピオは自分では入れ替わらないから、新しいのはマスターが入れてね。"}},
      {0, 1, {"[ピオ] データ取得失敗。"}},
      {-1, 1, {"マスター、バージョン情報を取ってこれなかったよ。。。"}},
  };
  for (bool with_resident : {false, true}) {
    SCOPED_TRACE(with_resident ? "beside a resident" : "on its own");
    setenv("PIO_UPDATE_URL", bbs_.Url("/pio/").c_str(), 1);
    std::unique_ptr<Resident> resident;
    if (with_resident) {
      resident = std::make_unique<Resident>();
      ASSERT_TRUE(resident->Up()) << resident->out();
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.version);
      if (c.version > 0)
        bbs_.SetBody("/pio/pio.up", VersionReply(c.version, "新しいピオです"), "application/octet-stream");
      else
        bbs_.Remove("/pio/pio.up");
      // The command's process reads the address; a resident asks with its own.
      setenv("PIO_UPDATE_URL", c.version < 0 && !with_resident ? "http://127.0.0.1:9/pio/" : bbs_.Url("/pio/").c_str(), 1);
      if (c.version < 0 && with_resident) continue;  // the resident's address is fixed at its start
      Result r = Pio({"check-update"});
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      for (const char* part : c.says) EXPECT_TRUE(Has(r.out, part)) << part << "\n" << r.out;
    }
    if (resident) {
      EXPECT_EQ(resident->Stop(), 0);
    }
  }
  EXPECT_EQ(bbs_.RequestCount("/pio/n.exe"), 0u);
  EXPECT_FALSE(ExistsNative("Pio_new.exe"));
  unsetenv("PIO_UPDATE_URL");
}

// A board that moved in the board table: its record follows after reload-boards.
TEST_F(ResidentTest, ReloadBoardsFollowsAMovedBoard) {
  for (bool with_resident : {false, true}) {
    SCOPED_TRACE(with_resident ? "beside a resident" : "on its own");
    ScratchDir folder;
    bbs_.SetBody("/bbstable.html",
                 "<HTML>【<B>地震</B>】<BR><A HREF=" + bbs_.Url("/news/") + ">ニュース速報</A><br></HTML>",
                 "text/html");
    ASSERT_EQ(Pio({"add-board", bbs_.Url("/news/"), U("見つかる")}).status, 0);
    std::string record;
    for (const auto& e : fs::directory_iterator("Cache"))
      if (e.path().extension() == ".ita") record = e.path().string();
    ASSERT_FALSE(record.empty());
    std::unique_ptr<Resident> resident;
    if (with_resident) {
      resident = std::make_unique<Resident>();
      ASSERT_TRUE(resident->Up()) << resident->out();
    }
    bbs_.SetBody("/bbstable.html",
                 "<HTML>【<B>地震</B>】<BR><A HREF=" + bbs_.Url("/news2/") + ">ニュース速報</A><br></HTML>",
                 "text/html");
    // The board table on disk still has the old address: nothing to follow yet.
    Result r = Pio({"follow-moves"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "移転した板、追いかけたよ。")) << r.out;
    EXPECT_FALSE(Has(ReadNative(record), "/news2/"));
    r = Pio({"reload-boards"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "板移転の処理\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "板一覧を読み直して、移転した板も追いかけたよ。")) << r.out;
    EXPECT_TRUE(Has(ReadNative(record), bbs_.Url("/news2/subject.txt"))) << ReadNative(record);
    if (resident) {
      EXPECT_EQ(resident->Stop(), 0);
    }
    // Without a board table there is nowhere to follow to.
    fs::remove("Cache/ita.bbs");
    r = Pio({"follow-moves"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.out, "板一覧が無いから")) << r.out;
  }
}

// A client that connects and says nothing does not keep the channel from the next one.
TEST_F(ResidentTest, SilentClientDoesNotHoldTheChannel) {
  Resident resident;
  ASSERT_TRUE(resident.Up()) << resident.out();
  int silent = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, "Cache/pio.sock");
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  Result r = Pio({"status"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(Has(r.out, "マスター、ピオはここで常駐してるよ。")) << r.out;
  ::close(silent);
  EXPECT_EQ(resident.Stop(), 0);
}

TEST_F(ResidentTest, ClosedOutputLeavesTheResidentRunningAndSaving) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Resident resident("piped", fds[1]);
  close(fds[1]);
  // `pio | head -1`: the first line is read, then the reader is gone.
  char c = 0;
  std::string line;
  while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  close(fds[0]);
  EXPECT_FALSE(line.empty());
  // Still there after printing more, and still answering.
  ASSERT_TRUE(WaitFor([] { return Has(Err("piped"), "IzumiKonata: "); })) << Err("piped");
  Result status = Pio({"status"});
  EXPECT_TRUE(Has(status.out, "マスター、ピオはここで常駐してるよ。")) << status.out;
  ASSERT_EQ(resident.Stop(), 0);
  EXPECT_EQ(ReadNative("Cache/Setting.ini").size(), 420u);
}

TEST_F(ResidentTest, QuietLeavesOnlyTheMainLog) {
  pid_t pid = Start({"--quiet"}, "quiet");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitFor([] { return Has(Out("quiet"), "板常駐とスレ巡回の開始..."); })) << Out("quiet");
  // A command answered proves the helpers run.
  EXPECT_EQ(Pio({"list", "boards"}).status, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(Wait(pid), 0);
  EXPECT_TRUE(Has(Out("quiet"), "全処理終了")) << Out("quiet");
  EXPECT_EQ(Err("quiet"), "");
}

TEST_F(ResidentTest, EveryCommandHasItsOwnHelp) {
  Result all = Pio({"--help"});
  ASSERT_EQ(all.status, 0);
  for (const char* name : {"list", "remove", "add-board", "add-thread", "reload-boards", "follow-moves", "options",
                           "archive", "update-ng", "check-update", "about", "status"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Has(all.out, std::string("pio ") + name)) << all.out;
    Result one = Pio({name, "--help"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out.rfind(std::string("usage: pio ") + name, 0), 0u) << one.out;
  }
  EXPECT_FALSE(ExistsNative("Cache")) << "help touches no data";
}

}  // namespace
}  // namespace pio::test
