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

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/encoding.h"
#include "store/fixed_record.h"
#include "store/records.h"
#include "store/tracked_thread.h"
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

struct Result {
  int status;
  std::string out, err;  // Shift_JIS
};

Result Pio(const std::vector<std::string>& args) {
  static int n = 0;
  std::string name = "cmd" + std::to_string(++n);
  pid_t pid = Start(args, name);
  int status = pid < 0 ? -1 : WaitForExit(pid);
  return Result{status, Out(name), Err(name)};
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A resident pio in the current folder, killed at the end if a test left it running.
class Resident {
 public:
  explicit Resident(const std::string& name = "resident", int stdout_fd = -1, const std::vector<std::string>& args = {})
      : name_(name) {
    pid_ = Start(args, name, stdout_fd);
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
    int status = WaitForExit(pid_);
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
  return static_cast<std::int32_t>(
      static_cast<unsigned char>(settings[4]) | static_cast<unsigned char>(settings[5]) << 8 |
      static_cast<unsigned char>(settings[6]) << 16 | static_cast<unsigned char>(settings[7]) << 24);
}

std::string Field(const std::string& settings, std::size_t at) {
  return std::string(settings.c_str() + at);  // NUL-terminated inside the block
}

class ResidentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory("Cache");  // a data folder, as `pio --init` makes one
    unsetenv("PIO_DATA");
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
    EXPECT_TRUE(Has(r.err, "5番の項目は無いよ。")) << r.err;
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
    EXPECT_TRUE(Has(r.out, "ラブコール：on\nコテ：ピオ\n酉：abc\ndatも保存：on\n移動先：archive/\n総DL数の単位：MByte"))
        << r.out;
    // The dialog's last setting, the unit of the downloaded total.
    r = Pio({"options", "--unit", "KByte"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "総DL数の単位：KByte（次回起動後に有効）")) << r.out;
    // The options the settings block has no room for; a word with a line break is refused.
    r = Pio({"options"});
    EXPECT_TRUE(Has(r.out, "次スレ追跡：on\nお知らせ：off\nお知らせの言葉：\nお知らせコマンド：\n")) << r.out;
    r = Pio({"options", "--alert-words", "a\nb"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "お知らせの言葉は10個まで")) << r.err;
    r = Pio({"options", "--follow", "off", "--alerts", "on", "--alert-words", U("ピオ,次スレ"), "--on-alert",
             "/bin/true x"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(
        Has(r.out, "次スレ追跡：off\nお知らせ：on\nお知らせの言葉：ピオ,次スレ\nお知らせコマンド：/bin/true x\n"))
        << r.out;
    r = Pio({"alerts"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "マスター、お知らせはまだ無いよ。")) << r.out;
    // As the patrol keeps them: a reply, and a next part found.
    WriteNative("Cache/Alerts.txt", "2009/01/05 09:05\treply\tスレ1\t3\t名無し\t>>1 \"$(x)\" " + std::string(120, 'a') +
                                        "\n2009/01/05 09:06\tnext-part\tスレ1\t0\tスレ2\t\n");
    r = Pio({"alerts"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "最近のお知らせだよ。\n2009/01/05 09:05 reply 【スレ1】 3番 名無し：>>1 \"$(x)\" " +
                               std::string(100 - 11, 'a') +
                               "…\n2009/01/05 09:06 next-part 【スレ1】 → 【スレ2】\n全部で2件だよ。"))
        << r.out;
  }

  // A thread removed from a list is ended by the patrol's next visit, which may come before
  // the resident stops: until then its record is marked to stop and its address listed; after
  // it, neither is left.
  static void ExpectStoppedOrEnded(const std::string& url) {
    int records = 0;
    for (const auto& e : fs::directory_iterator("Cache")) {
      if (e.path().extension() != ".cch") continue;
      const TrackedThreadHeader h = TrackedThreadHeader::Decode(ReadNative(e.path()));
      if (h.thread_url != url) continue;
      ++records;
      EXPECT_TRUE(h.stop_flag) << e.path();
    }
    EXPECT_LE(records, 1);
    EXPECT_EQ(Has(ReadNative("Cache/AllUrl.txt"), url), records > 0) << ReadNative("Cache/AllUrl.txt");
  }

  // What RunRegistrations did, as the files hold it.
  void ExpectRegistrationsStored() {
    const std::string urls = ReadNative("Cache/AllUrl.txt");
    EXPECT_TRUE(Has(urls, Thread("4444444444"))) << urls;
    ExpectStoppedOrEnded(Thread("3333333333"));
    std::string settings = ReadNative("Cache/Setting.ini");
    ASSERT_EQ(settings.size(), 420u);
    EXPECT_EQ(NgCount(settings), 1);
    EXPECT_EQ(settings[8], 1);                              // love call
    EXPECT_EQ(Field(settings, 9), "ピオ");                  // handle
    EXPECT_EQ(Field(settings, 60), "abc");                  // trip
    EXPECT_EQ(Field(settings, 214), "archive/");            // archive folder
    EXPECT_EQ(settings[415], 1);                            // raw dat
    EXPECT_EQ(settings[416], 1);                            // KByte
    EXPECT_EQ(settings.substr(417), std::string(3, '\0'));  // the new options stay out of the block
    EXPECT_EQ(ReadNative("Cache/Follow.ini"),
              "follow=off\r\nalerts=on\r\nword=ピオ\r\nword=次スレ"
              "\r\non_alert=/bin/true x\r\n");
    int ita = 0, sure = 0, live = 0;
    for (const auto& e : fs::directory_iterator("Cache")) {
      std::string ext = e.path().extension().string();
      ita += ext == ".ita";
      sure += ext == ".sure";
      if (ext == ".cch") live += !TrackedThreadHeader::Decode(ReadNative(e.path())).stop_flag;
    }
    EXPECT_EQ(ita, 1);
    EXPECT_EQ(sure, 1);  // the removed registration is gone
    EXPECT_EQ(live, 1);  // and its thread is no longer patrolled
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
  EXPECT_TRUE(Has(second.err, "マスター、このフォルダではもうピオが常駐してるよ。")) << second.err;
  EXPECT_EQ(FolderState(), before);
  EXPECT_EQ(first.Stop(), 0);
}

// Locks are never opened through a planted link: its target is neither created nor locked.
TEST_F(ResidentTest, PlantedLinksInPlaceOfTheLocksCreateNothing) {
  fs::create_directories("Cache");
  fs::create_symlink("../planted-cmd", "Cache/pio.cmd.lock");
  Result r = Pio({"list", "boards"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(fs::exists(fs::symlink_status("planted-cmd")));

  fs::remove("Cache/pio.lock");  // the command left a plain one
  fs::create_symlink("../planted", "Cache/pio.lock");
  r = Pio({});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "Cache/pio.lock がリンクになってるから使えないよ。")) << r.err;
  EXPECT_FALSE(fs::exists(fs::symlink_status("planted")));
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
  EXPECT_EQ(WaitForExit(a), 0) << Out("a") << Err("a");
  EXPECT_EQ(WaitForExit(b), 0) << Out("b") << Err("b");
  std::string urls = ReadNative("Cache/AllUrl.txt");
  EXPECT_TRUE(Has(urls, Thread("3333333333"))) << urls;
  EXPECT_TRUE(Has(urls, Thread("4444444444"))) << urls;
}

// The Delete button in each view, by the line `pio list` shows, with and without a resident.
TEST_F(ResidentTest, RemoveDeletesTheListedLineInEachView) {
  for (bool with_resident : {false, true}) {
    SCOPED_TRACE(with_resident ? "beside a resident" : "on its own");
    ScratchDir folder;
    fs::create_directory("Cache");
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
      EXPECT_TRUE(Has(r.err, "[ピオ] 削除する項目が無いんだけど・・・?")) << r.err;
      EXPECT_FALSE(Has(r.out, "削除する項目")) << r.out;
    }
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"remove", "cache", "0"}, {"remove", "cache", "x"}, {"remove", "all", "1"}, {"list", "all"}}) {
      r = Pio(wrong);
      EXPECT_EQ(r.status, 2);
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
  ScratchDir fresh;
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
  for (const char* line : {"起動：", "追跡中のスレ：", "登録した板：0", "後で取り直すリンク：0", "総DL量",
                           "最後の巡回：まだだよ", "最後の検索：", "次の巡回："})
    EXPECT_TRUE(Has(running.out, line)) << line << "\n" << running.out;
  EXPECT_EQ(resident.Stop(), 0);
}

// Once the helpers have worked, the status says what they did: the thread visited and how it
// went, the boards searched and the threads found.
TEST_F(ResidentTest, StatusTellsTheLastPatrolAndSearch) {
  ASSERT_EQ(Pio({"add-board", bbs_.Url("/news/"), U("関係ない")}).status, 0);
  ASSERT_EQ(Pio({"add-thread", Thread("3333333333")}).status, 0);
  // The status names the last visit only, and a thread's only download is the last visit until
  // the next patrol tick: at 20 times the speed that is three seconds, long enough for a poll on
  // a busy machine to see it.
  setenv("PIO_TIME_SCALE", "20", 1);
  Resident resident;
  unsetenv("PIO_TIME_SCALE");
  ASSERT_TRUE(resident.Up()) << resident.out();
  Result r;
  // The pass that finds the board's thread, and a visit that downloads one of the threads.
  bool found = false;
  std::string downloaded;  // the status that told of a download
  ASSERT_TRUE(WaitFor([&] {
    r = Pio({"status"});
    found = found || Has(r.out, "1板を見て、新しいスレ1本");
    if (downloaded.empty() && Has(r.out, "】 datをダウンロード中...完了")) downloaded = r.out;
    return found && !downloaded.empty();
  })) << r.out;
  EXPECT_TRUE(Has(downloaded, "【スレ3333333333】 datをダウンロード中...完了") ||
              Has(downloaded, "【関係ないスレ】 datをダウンロード中...完了"))
      << downloaded;
  EXPECT_TRUE(Has(r.out, "1板を見て、新しいスレ")) << r.out;
  EXPECT_FALSE(Has(r.out, "終わった！")) << r.out;
  EXPECT_EQ(resident.Stop(), 0);
}

// A save that cannot be written is told once, with the reason, on the command's standard error,
// and the command fails rather than say it saved.
TEST_F(ResidentTest, ACommandWhoseSaveFailsSaysWhyAndFails) {
  fs::create_directories("Cache");
  ASSERT_EQ(Pio({"options", "--save-dat", "on"}).status, 0);
  // A folder where the file goes refuses the write, also to root.
  fs::remove("Cache/Setting.ini");
  fs::create_directory("Cache/Setting.ini");
  Result r = Pio({"options", "--save-dat", "off"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const std::string told = "NagatoYuki: Setting.ini 保存失敗: replace Cache\\Setting.ini: Is a directory\n";
  const std::size_t at = r.err.find(told);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(told, at + 1), std::string::npos) << "told once: " << r.err;
  EXPECT_TRUE(Has(r.err, "マスター、オプションを保存できなかったよ。。。\n")) << r.err;
  EXPECT_FALSE(Has(r.out, "保存できなかった")) << r.out;
  EXPECT_FALSE(Has(r.out, "保存したよ")) << r.out;
  EXPECT_FALSE(Has(r.out, "保存失敗")) << r.out;
}

// The dialogs' refusals and results, the same with and without a resident: a result on
// standard output, a refusal on standard error (with the usage line for a wrong command line,
// exit 2).
TEST_F(ResidentTest, OptionsAndArchiveGiveTheDialogsAnswers) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* says;  // on standard output for 0, on standard error otherwise
  };
  const std::string long_handle(51, 'h');
  const std::vector<Case> cases = {
      {{"options", "--love-call", "on"}, 1, "[ピオ] 未入力の項目がありますよ。"},
      {{"options", "--love-call", "on", "--handle", long_handle, "--trip", "t"},
       1,
       "[ピオ] マスター、コテと酉が長すぎてピオには覚えきれないよ。。。"},
      {{"options", "--handle", "h"}, 1, "ラブコールがoffだと、コテと酉は入れられないよ。"},
      {{"options", "--archive", "nowhere/"}, 1, "[ピオ] 指定されたフォルダが見つからないみたいなんですけど。。。"},
      {{"options", "--save-dat", "maybe"}, 2, "--save-dat は on か off で答えてね。"},
      {{"options", "--bogus", "x"}, 2, "「--bogus」って設定はピオには無いよ。"},
      {{"options", "--unit", "TByte"}, 2, "--unit は KByte、MByte、GByte のどれかだよ。"},
      {{"archive", "move-fallen"}, 1, "移動先がまだ決まってないよ。pio options --archive DIR で決めてね。"},
      {{"archive", "--move"}, 2, "--move っていうオプションは無いよ。"},
      {{"archive", "--dry-run", "delete-word", U("消す")},
       0,
       "（お試し）削除することになるフォルダ：1件\n・消すスレ\nお試しだから、何も変えてないよ。\n"},
      {{"archive", "delete-word", U("消す")}, 0, "実行中...\n消すスレ\n完了\n削除したフォルダ：1件\n・消すスレ\n"},
      {{"archive", "delete-skipped"}, 0, "実行中...\n完了\n削除したフォルダ：0件\n"},
      // A file of the user's keeps its folder: a failure, listed on standard error.
      {{"archive", "delete-word", U("しぶとい")},
       1,
       "マスター、削除しきれなかったフォルダがあるよ：1件\n・しぶといスレ\n"},
      {{"archive", "--dry-run", "move-fallen"}, 1, "[ピオ] 指定されたフォルダが見つからないみたいなんですけど。。。"},
      {{"archive", "delete-short", "19"}, 2, ""},
      {{"archive", "delete-word", ""}, 2, ""},
  };
  for (bool with_resident : {false, true}) {
    SCOPED_TRACE(with_resident ? "beside a resident" : "on its own");
    fs::create_directories("Save/" + U("消すスレ"));
    WriteNative("Save/" + U("消すスレ") + "/index.html", "<html></html>");
    fs::create_directories("Save/" + U("残すスレ"));
    fs::create_directories("Save/" + U("しぶといスレ"));
    WriteNative("Save/" + U("しぶといスレ") + "/index.html", "<html></html>");
    WriteNative("Save/" + U("しぶといスレ") + "/mine.txt", "the user's own");
    std::unique_ptr<Resident> resident;
    if (with_resident) {
      resident = std::make_unique<Resident>();
      ASSERT_TRUE(resident->Up()) << resident->out();
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args[0] + " " + c.args[1]);
      Result r = Pio(c.args);
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      EXPECT_TRUE(Has(c.status == 0 ? r.out : r.err, c.says)) << r.out << r.err;
      if (c.status != 0) {
        EXPECT_FALSE(Has(r.out, "[ピオ]")) << r.out;
        if (*c.says) {
          EXPECT_FALSE(Has(r.out, c.says)) << r.out;
        }
      }
      EXPECT_EQ(Has(r.err, "usage: pio "), c.status == 2) << r.err;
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
      {17,
       0,
       {"[17] 新しいピオです", "[ピオ] 新バージョンが利用できます。\n",
        "このピオは自分では入れ替わらないから、新しいのはマスターが入れてね。"}},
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
      else bbs_.Remove("/pio/pio.up");
      // The command's process reads the address; a resident asks with its own.
      setenv("PIO_UPDATE_URL", c.version < 0 && !with_resident ? "http://127.0.0.1:9/pio/" : bbs_.Url("/pio/").c_str(),
             1);
      if (c.version < 0 && with_resident) continue;  // the resident's address is fixed at its start
      Result r = Pio({"check-update"});
      EXPECT_EQ(r.status, c.status) << r.out << r.err;
      // A failure says so on standard error.
      for (const char* part : c.says)
        EXPECT_TRUE(Has(c.status == 0 ? r.out : r.err, part)) << part << "\n" << r.out << r.err;
      EXPECT_FALSE(Has(r.out, "実行しますか")) << r.out;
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
    fs::create_directory("Cache");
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
    EXPECT_TRUE(Has(r.err, "板一覧が無いから")) << r.err;
  }
}

// A thread named by its address in place of its line: the same thread whatever the list's
// order, and a thread not listed is said so.
TEST_F(ResidentTest, RemoveTakesTheThreadsAddress) {
  ASSERT_EQ(Pio({"add-board", bbs_.Url("/news/"), U("見つかる")}).status, 0);
  for (const char* id : {"3333333333", "4444444444"}) ASSERT_EQ(Pio({"add-thread", Thread(id)}).status, 0);
  Resident resident;
  ASSERT_TRUE(resident.Up()) << resident.out();
  for (const char* view : {"cache", "threads"}) {
    SCOPED_TRACE(view);
    Result r = Pio({"remove", view, Thread("4444444444") + "l50"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "スレ4444444444") && Has(r.out, "リストから消したよ。")) << r.out;
    r = Pio({"list", view});
    EXPECT_TRUE(Has(r.out, "スレ3333333333") && Has(r.out, "全部で1件だよ。")) << r.out;
    r = Pio({"remove", view, Thread("4444444444")});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(Has(r.err, "マスター、そのURLのスレはこのリストに無いよ。")) << r.err;
    EXPECT_TRUE(Has(Pio({"list", view}).out, "全部で1件だよ。"));
  }
  Result r = Pio({"remove", "boards", bbs_.Url("/news/")});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(r.err, "板はURLじゃなくて行番号で選んでね")) << r.err;
  EXPECT_EQ(resident.Stop(), 0);
  EXPECT_TRUE(Has(ReadNative("Cache/AllUrl.txt"), Thread("3333333333")));
  ExpectStoppedOrEnded(Thread("4444444444"));
}

// The board table cannot be had (no server, an error page, a page naming no board): the
// list on disk stays byte for byte, and the command says so and fails.
TEST_F(ResidentTest, ReloadBoardsThatCannotFetchKeepTheBoardTable) {
  ASSERT_EQ(Pio({"add-board", bbs_.Url("/news/"), U("見つかる")}).status, 0);
  const std::string before = ReadNative("Cache/ita.bbs");
  ASSERT_FALSE(before.empty());
  struct Case {
    const char* what;
    int status;  // 0: nothing listens
    std::string page;
    std::string reason;  // after "NagatoYuki: 板一覧取得失敗: " on standard error; "" for curl's own words
  };
  const std::vector<Case> cases = {
      {"refused", 0, "", ""},
      {"404", 404, "<html>404 Not Found</html>", "HTTP 404"},
      {"no board", 200, "<HTML>【<B>地震</B>】<BR></HTML>", "no board in the page"},
  };
  for (bool with_resident : {false, true}) {
    SCOPED_TRACE(with_resident ? "beside a resident" : "on its own");
    std::unique_ptr<Resident> resident;
    if (with_resident) {
      resident = std::make_unique<Resident>();
      ASSERT_TRUE(resident->Up()) << resident->out();
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // A resident reads the table's address at its start: it is refused by the server's answer only.
      if (c.status == 0 && with_resident) continue;
      setenv("PIO_MENU_URL", c.status == 0 ? "http://127.0.0.1:9/bbstable.html" : bbs_.Url("/bbstable.html").c_str(),
             1);
      if (c.status != 0) bbs_.SetBody("/bbstable.html", c.page, "text/html", c.status);
      Result r = Pio({"reload-boards"});
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_TRUE(Has(r.err, "マスター、板一覧を取ってこれなかったよ。。。")) << r.err;
      EXPECT_FALSE(Has(r.out, "追いかけたよ")) << r.out;
      // Why, on the command's standard error as the commander's pane line; never in what the
      // character says.
      const std::string told = "NagatoYuki: 板一覧取得失敗: " + c.reason;
      EXPECT_TRUE(Has(r.err, c.reason.empty() ? told + "Failed to connect to 127.0.0.1 port 9" : told + "\n")) << r.err;
      EXPECT_FALSE(Has(r.out, "板一覧取得失敗")) << r.out;
      EXPECT_EQ(ReadNative("Cache/ita.bbs"), before);
      // Registration still finds the board in the kept table.
      r = Pio({"add-board", bbs_.Url("/news/"), U("別の")});
      EXPECT_EQ(r.status, 0) << r.out << r.err;
    }
    setenv("PIO_MENU_URL", bbs_.Url("/bbstable.html").c_str(), 1);
    if (resident) {
      EXPECT_EQ(resident->Stop(), 0);
    }
  }
}

// A thread that has just left its board: its read page still answers 200, with the board
// software's own title. Refused as a missing thread is, with the reason on standard error.
TEST_F(ResidentTest, AddThreadRefusesAThreadThatHasLeftItsBoard) {
  for (bool with_resident : {false, true}) {
    SCOPED_TRACE(with_resident ? "beside a resident" : "on its own");
    std::unique_ptr<Resident> resident;
    if (with_resident) {
      resident = std::make_unique<Resident>();
      ASSERT_TRUE(resident->Up()) << resident->out();
    }
    for (GoneThreadPage page : {GoneThreadPage::WaitingForPastLog, GoneThreadPage::InPastLog}) {
      SCOPED_TRACE(static_cast<int>(page));
      bbs_.SetGoneThreadPage("/test/read.cgi/news/3333333333/1", page);
      Result r = Pio({"add-thread", Thread("3333333333")});
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_TRUE(Has(r.err, "[vip] 登録できないよ。スレのページからスレタイが取れなかったよ。")) << r.err;
      EXPECT_FALSE(Has(r.err, "再クリック")) << r.err;
      EXPECT_FALSE(Has(r.out, "追跡するね")) << r.out;
      EXPECT_TRUE(Has(r.err, "NagatoYuki: スレタイ取得失敗: HTTP 200, the page of a thread that has left its board\n"))
          << r.err;
    }
    if (resident) {
      EXPECT_EQ(resident->Stop(), 0);
    }
    EXPECT_FALSE(Has(ReadNative("Cache/AllUrl.txt"), "3333333333"));
    for (const auto& e : fs::directory_iterator("Cache"))
      EXPECT_TRUE(e.path().extension() != ".cch" && e.path().extension() != ".sure") << e.path();
  }
}

// Run on their own in a fresh folder, commands that write make the data folders first when
// asked to with --init, as the resident does at its start; without it they refuse and make
// nothing (a command typed in the wrong folder).
TEST_F(ResidentTest, CommandsThatWriteMakeTheDataFoldersInAFreshFolder) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
    const char* file;
  };
  const std::vector<Case> cases = {
      {{"reload-boards"}, "板一覧を読み直して、移転した板も追いかけたよ。", "Cache/ita.bbs"},
      {{"options", "--save-dat", "on"}, "オプション、保存したよ。", "Cache/Setting.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ScratchDir fresh;
    Result r = Pio(c.args);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "is no data folder (it has no Cache/)")) << r.err;
    EXPECT_TRUE(Has(r.err, "--init")) << r.err;
    for (const char* folder : {"Cache", "Save", "NG"}) EXPECT_FALSE(fs::exists(folder)) << folder;
    std::vector<std::string> init{"--init"};
    init.insert(init.end(), c.args.begin(), c.args.end());
    r = Pio(init);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, c.says)) << r.out;
    EXPECT_TRUE(ExistsNative(c.file));
    for (const char* folder : {"Cache", "Save", "NG"}) EXPECT_TRUE(fs::is_directory(folder)) << folder;
  }
}

// The data folder is named by -C, --data or PIO_DATA (the option first): every command run
// from elsewhere reaches the resident there, and a folder that does not exist is made only
// with --init.
TEST_F(ResidentTest, TheDataFolderIsNamedByOptionOrEnvironment) {
  fs::create_directories("data/Cache");
  Resident resident("resident", -1, {"--data", "data"});
  ASSERT_TRUE(resident.Up()) << resident.out();
  const std::string running = "マスター、ピオはここで常駐してるよ。(pid " + std::to_string(resident.pid()) + ")";
  fs::create_directories("elsewhere");
  struct Case {
    std::vector<std::string> before;  // options before the command
    const char* env;                  // PIO_DATA, if set
  };
  const std::vector<Case> cases = {
      {{"-C", "data"}, nullptr},     {{"--data", "data"}, nullptr}, {{"--data=data"}, nullptr}, {{}, "data"},
      {{"-C", "data"}, "elsewhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before.empty() ? std::string("PIO_DATA") : c.before[0]);
    if (c.env) setenv("PIO_DATA", c.env, 1);
    std::vector<std::string> status = c.before;
    status.push_back("status");
    Result r = Pio(status);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, running)) << r.out;
    std::vector<std::string> list = c.before;
    list.insert(list.end(), {"list", "boards"});
    r = Pio(list);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "全部で0件だよ。")) << r.out;
    unsetenv("PIO_DATA");
  }
  // From here, with nothing named: no resident, said with where to ask; a command makes nothing.
  fs::remove_all("Cache");
  const std::string here = Pio({"status"}).out;
  EXPECT_TRUE(Has(here, "ここではピオは常駐してないよ。\nここはデータフォルダじゃないよ")) << here;
  EXPECT_TRUE(Has(here, "-C DIR か PIO_DATA")) << here;
  Result r = Pio({"add-board", bbs_.Url("/news/"), U("見つかる")});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fs::exists("Cache"));
  // A folder that does not exist.
  r = Pio({"-C", "missing", "list", "boards"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(Has(r.err, "the data folder missing does not exist; --init makes it")) << r.err;
  EXPECT_FALSE(fs::exists("missing"));
  r = Pio({"-C", "made/here", "--init", "add-board", bbs_.Url("/news/"), U("見つかる")});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(fs::exists("made/here/Cache/ita.bbs"));
  r = Pio({"-C"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(Has(r.err, "pio: -C needs the data folder after it")) << r.err;
  EXPECT_EQ(resident.Stop(), 0);
  EXPECT_TRUE(fs::exists("data/Save"));
}

// A command of another user reaches no resident (its channel is its owner's alone): it is
// told at once whose the resident is, not that the resident did not answer.
TEST_F(ResidentTest, AnotherUsersCommandIsToldTheResidentIsNotTheirs) {
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv")) GTEST_SKIP() << "needs root and setpriv to be another user";
  fs::permissions(".", fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::add);
  Resident resident;
  ASSERT_TRUE(resident.Up()) << resident.out();
  const pid_t pid =
      SpawnProgram("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", PIO_BINARY_PATH, "status"},
                   "logs/peer.out", "logs/peer.err");
  EXPECT_EQ(WaitForExit(pid), 1);
  EXPECT_TRUE(Has(Err("peer"), "マスター、ここで常駐しているピオは別のユーザーのだよ。")) << Err("peer") << Out("peer");
  EXPECT_FALSE(Has(Err("peer"), "返事が無いよ")) << Err("peer");
  EXPECT_EQ(resident.Stop(), 0);
}

// `pio status` answers while another command is under way (here a board table that comes
// slowly), so a long archive operation can be watched from it.
TEST_F(ResidentTest, StatusAnswersWhileAnotherCommandRuns) {
  Resident resident;
  ASSERT_TRUE(resident.Up()) << resident.out();
  // The start's own fetch of the table is over first.
  ASSERT_TRUE(WaitFor([] { return fs::exists("Cache/ita.bbs"); }));
  const std::uint64_t sent_before = bbs_.BodyBytesSent("/bbstable.html");
  bbs_.SetSlow("/bbstable.html", 1, 500);
  bbs_.SetHeld("/bbstable.html", true);
  const pid_t reload = Start({"reload-boards"}, "held");
  ASSERT_GT(reload, 0);
  ASSERT_TRUE(WaitFor([&] { return bbs_.BodyBytesSent("/bbstable.html") > sent_before; }));
  Result r = Pio({"status"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "マスター、ピオはここで常駐してるよ。")) << r.out;
  EXPECT_TRUE(Has(r.out, "次の巡回：")) << r.out;
  EXPECT_EQ(waitpid(reload, nullptr, WNOHANG), 0) << "the reload was over before the status answered";
  bbs_.SetHeld("/bbstable.html", false);
  EXPECT_EQ(WaitForExit(reload), 0) << Out("held") << Err("held");
  EXPECT_EQ(resident.Stop(), 0);
}

// A board table that came but could not be written is said to be unsaved, not unfetched, by
// reload-boards and by add-board, which fetches one when there is none.
TEST_F(ResidentTest, ABoardTableThatCannotBeSavedIsSaidSo) {
  for (bool with_resident : {false, true}) {
    SCOPED_TRACE(with_resident ? "beside a resident" : "on its own");
    // A folder where the file goes refuses the replace, also to root.
    fs::remove("Cache/ita.bbs");
    fs::create_directories("Cache/ita.bbs");
    std::unique_ptr<Resident> resident;
    if (with_resident) {
      resident = std::make_unique<Resident>();
      ASSERT_TRUE(resident->Up()) << resident->out();
    }
    Result r = Pio({"reload-boards"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "マスター、板一覧を保存できなかったよ。。。")) << r.err;
    EXPECT_FALSE(Has(r.err, "取ってこれなかった")) << r.err;
    EXPECT_TRUE(Has(r.err, "NagatoYuki: ita.bbs 書き込み失敗: replace Cache\\ita.bbs: ")) << r.err;
    r = Pio({"add-board", bbs_.Url("/news/"), U("見つかる")});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "マスター、板一覧を保存できなかったから、板を確かめられないよ。。。")) << r.err;
    if (resident) {
      EXPECT_EQ(resident->Stop(), 0);
    }
    fs::remove("Cache/ita.bbs");
  }
}

// What a browser shows of a thread names the thread itself: registered once, under its plain
// address; a second registration is the dialog's question, answered Yes only with --force.
TEST_F(ResidentTest, AddThreadTakesBrowserFormsAndForce) {
  ASSERT_EQ(Pio({"add-board", bbs_.Url("/news/"), U("見つかる")}).status, 0);
  for (bool with_resident : {false, true}) {
    SCOPED_TRACE(with_resident ? "beside a resident" : "on its own");
    fs::remove("Cache/AllUrl.txt");
    for (const auto& e : fs::directory_iterator("Cache"))
      if (e.path().extension() == ".cch" || e.path().extension() == ".sure") fs::remove(e.path());
    std::unique_ptr<Resident> resident;
    if (with_resident) {
      resident = std::make_unique<Resident>();
      ASSERT_TRUE(resident->Up()) << resident->out();
    }
    const std::string plain = Thread("3333333333");
    Result r = Pio({"add-thread", plain + "l50"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "【スレ3333333333】、追跡するね。")) << r.out;
    for (const std::string& form : {plain, plain + "1-100", plain + "n", plain.substr(0, plain.size() - 1)}) {
      SCOPED_TRACE(form);
      r = Pio({"add-thread", form});
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      // The dialog's question, as what to type instead.
      EXPECT_TRUE(Has(r.err,
                      "[ピオ] マスター、そのスレは既に追跡中 or スキップ指定されてるよ。登録し直すなら --force "
                      "を付けてね。"))
          << r.err;
      EXPECT_FALSE(Has(r.out + r.err, "強制登録する?")) << r.out << r.err;
    }
    // A mistyped option is named, not taken for a second address.
    r = Pio({"add-thread", "--forse", plain});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(Has(r.err, "マスター、--forse っていうオプションは無いよ。\nusage: pio add-thread")) << r.err;
    r = Pio({"add-thread", "--force", plain + "l50"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "[ピオ] そのスレ、既に追跡中 or スキップ指定されてたけど、登録し直すね。")) << r.out;
    EXPECT_TRUE(Has(r.out, "【スレ3333333333】、追跡するね。")) << r.out;
    if (resident) {
      EXPECT_EQ(resident->Stop(), 0);
    }
    // One record of the one thread, its address once in the list.
    int cch = 0;
    for (const auto& e : fs::directory_iterator("Cache")) cch += e.path().extension() == ".cch";
    EXPECT_EQ(cch, 1);
    EXPECT_EQ(ReadNative("Cache/AllUrl.txt"), plain);
  }
  EXPECT_EQ(bbs_.RequestCount("/test/read.cgi/news/3333333333/l501"), 0u);
}

// A registration removed from its list ends its thread: the patrol writes the last page as
// skipped and lets the record and the address go, so the thread is patrolled no more and a
// new registration gives it one record again. Registered twice, it keeps one record.
TEST_F(ResidentTest, RemovingARegistrationEndsItsThreadAndAddingAgainTracksItOnce) {
  const std::string url = Thread("3333333333");
  const std::string page = "Save/" + U("スレ3333333333") + "/index.html";
  auto records = [] {
    int n = 0;
    for (const auto& e : fs::directory_iterator("Cache")) n += e.path().extension() == ".cch";
    return n;
  };
  ASSERT_EQ(Pio({"add-thread", url}).status, 0);
  setenv("PIO_TIME_SCALE", "60", 1);
  Resident resident;
  unsetenv("PIO_TIME_SCALE");
  ASSERT_TRUE(resident.Up()) << resident.out();
  ASSERT_TRUE(WaitFor([&] { return ExistsNative(page); })) << resident.out();
  Result r = Pio({"remove", "threads", url});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ASSERT_TRUE(WaitFor([&] { return records() == 0; })) << resident.out();
  EXPECT_TRUE(Has(ReadNative(page), "<meta Pio-SureMode=\"SKIP\">"));
  EXPECT_TRUE(Has(Pio({"list", "threads"}).out, "全部で0件だよ。"));

  r = Pio({"add-thread", url});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(records(), 1);
  for (bool force : {false, true}) {
    r = Pio(force ? std::vector<std::string>{"add-thread", "--force", url}
                  : std::vector<std::string>{"add-thread", url});
    EXPECT_EQ(r.status, force ? 0 : 1) << r.out << r.err;
    EXPECT_EQ(records(), 1) << force;
  }
  EXPECT_TRUE(Has(Pio({"list", "threads"}).out, "全部で1件だよ。"));
  EXPECT_EQ(resident.Stop(), 0);
  EXPECT_EQ(ReadNative("Cache/AllUrl.txt"), url);
}

// Each refused command line says what is wrong in a sentence, then shows the usage, and
// changes nothing.
TEST_F(ResidentTest, RefusedInputSaysWhyThenShowsTheUsage) {
  const std::string bad_utf8 = "\xff\xfe";
  const std::string word16 = U("ああああああああああああああああ");  // 32 bytes in Shift_JIS
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  const std::vector<Case> cases = {
      {{"add-board", "URL", word16}, "キーワードは全角15文字（30バイト）までだよ。"},
      {{"add-board", "URL", "a", "--ng", word16}, "NGワードは全角15文字（30バイト）までだよ。"},
      {{"add-board", "URL", "a", "--ng", "x", "y", "z"}, "NGワードは2つまでだよ。"},
      {{"add-board", "URL", "a", "b", "c", "d", "e"}, "キーワードは4つまでだよ。"},
      {{"add-board", "URL", ""}, "空っぽのキーワードは使えないよ。"},
      {{"add-board", "URL"}, "キーワードを1つは入れてね。"},
      {{"add-board", "URL", bad_utf8}, "ピオには読めない文字が入ってるよ。"},
      {{"add-thread"}, "スレのURLを入れてね。"},
      {{"add-thread", "http://127.0.0.1/news/dat/1.dat"}, "スレのURLに見えないよ。"},
      {{"archive", "delete-short", "5"}, "数は20しか選べないよ。"},
      {{"archive", "tidy"}, "お片付けは move-fallen"},
      {{"options", "--love-call", "maybe"}, "--love-call は on か off で答えてね。"},
      {{"options", "--colour", "red"}, "「--colour」って設定はピオには無いよ。"},
      {{"options", "--trip"}, "--trip の後に値を入れてね。"},
      {{"remove", "boards", "0"}, "行番号は1から始まる整数で書いてね"},
      {{"remove", "boards", "-1"}, "行番号は1から始まる整数で書いてね"},
      {{"remove", "boards", "abc"}, "行番号は1から始まる整数で書いてね"},
      {{"remove", "boards", "1.5"}, "行番号は1から始まる整数で書いてね"},
      {{"remove", "all", "1"}, "リストは boards、threads、cache のどれかだよ。"},
      {{"list"}, "見たいリストを1つ選んでね。"},
      {{"status", "now"}, "このコマンドには何も付けなくていいよ。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.says);
    Result r = Pio(c.args);
    EXPECT_EQ(r.status, 2) << r.out << r.err;  // a usage error
    EXPECT_EQ(r.out, "") << r.out;
    // The sentence first, then the usage line.
    std::size_t said = r.err.find(c.says), usage = r.err.find("usage: pio " + c.args[0]);
    EXPECT_NE(said, std::string::npos) << r.err;
    EXPECT_NE(usage, std::string::npos) << r.err;
    EXPECT_LT(said, usage) << r.err;
  }
  // A refused command writes nothing; the locks are all there is.
  for (const auto& e : fs::recursive_directory_iterator(".")) {
    const std::string path = e.path().string();
    if (path.rfind("./logs", 0) == 0) continue;
    EXPECT_TRUE(path == "./Cache" || path == "./Cache/pio.cmd.lock" || path == "./Cache/pio.lock") << path;
  }
}

TEST_F(ResidentTest, VersionAndUnknownCommandsHaveTheirOwnStatus) {
  ScratchDir fresh;
  Result version = Pio({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "pio 16\n");
  Result unknown = Pio({"frobnicate"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(Has(unknown.err, "pio: unknown command 'frobnicate'")) << unknown.err;
  EXPECT_FALSE(ExistsNative("Cache"));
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

// A connected client of the channel, speaking its framing by hand.
class RawClient {
 public:
  RawClient() {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strcpy(addr.sun_path, "Cache/pio.sock");
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }
  bool Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // The framing of a request: a count, then each argument with its length (little-endian).
  static std::string Request(const std::vector<std::string>& args) {
    auto u32 = [](std::uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    std::string out = u32(static_cast<std::uint32_t>(args.size()));
    for (const std::string& a : args) out += u32(static_cast<std::uint32_t>(a.size())) + a;
    return out;
  }
  // True once the resident has closed its side (a read gives end of file or an error).
  bool ClosedByPeer() {
    char c;
    ssize_t n = ::recv(fd_, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// A client that drips its request a byte at a time holds nobody else up, and is cut off once
// its request's deadline has passed however steadily it drips.
TEST_F(ResidentTest, DrippingClientHoldsNoOtherCommandAndIsCutOff) {
  Resident resident;
  ASSERT_TRUE(resident.Up()) << resident.out();
  RawClient drip;
  ASSERT_TRUE(drip.connected());
  // One argument of 1000 bytes announced, then a byte every half second: complete only after
  // 500 s. Bounded at 90 s.
  std::string head = RawClient::Request({std::string(1000, 'a')}).substr(0, 8);
  ASSERT_TRUE(drip.Send(head));
  std::atomic<bool> stop{false}, cut{false};
  std::thread dripper([&] {
    for (int i = 0; i < 180 && !stop; ++i) {
      if (!drip.Send("a") || drip.ClosedByPeer()) {
        cut = true;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  Result r = Pio({"status"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(r.out, "マスター、ピオはここで常駐してるよ。")) << r.out;
  EXPECT_TRUE(WaitFor([&] { return cut.load(); })) << "the dripping client was never cut off";
  stop = true;
  dripper.join();
  EXPECT_EQ(resident.Stop(), 0);
}

// A client that asks for a long answer and never reads it holds nobody else up.
TEST_F(ResidentTest, ClientThatNeverReadsItsAnswerHoldsNoOtherCommand) {
  // Enough tracked threads that the list's answer fills the socket's buffers many times.
  fs::create_directories("Cache");
  for (int i = 0; i < 6000; ++i) {
    TrackedThreadHeader header;
    header.title = std::string(90, 'x') + std::to_string(i);
    char name[32];
    std::snprintf(name, sizeof name, "2009010100%07d.cch", i);
    WriteNative(std::string("Cache/") + name, header.Encode());
  }
  Resident resident;
  ASSERT_TRUE(resident.Up()) << resident.out();
  RawClient stuck;
  ASSERT_TRUE(stuck.connected());
  ASSERT_TRUE(stuck.Send(RawClient::Request({"list", "cache"})));
  // Never read. Later commands are still answered.
  for (const char* view : {"boards", "cache"}) {
    Result r = Pio({"list", view});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "全部で")) << r.out.substr(0, 200);
  }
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

// Standard output and standard error on one stream, as journald and `2>&1` have them: every
// line comes from one writer, so a helper's line never starts inside a main-log line.
TEST_F(ResidentTest, SharedStreamHoldsWholeLinesOnly) {
  setenv("PIO_TIME_SCALE", "200", 1);
  fs::create_directories("logs");
  pid_t pid = SpawnProgram("/bin/sh", {"-c", std::string("exec '") + PIO_BINARY_PATH + "' 2>&1"}, "logs/shared.out",
                           "logs/shared.err");
  unsetenv("PIO_TIME_SCALE");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitFor([] { return Has(Out("shared"), "板常駐とスレ巡回の開始..."); })) << Out("shared");
  // Pieces of the main log that wait for their line's end while the helpers talk.
  EXPECT_EQ(Pio({"add-board", bbs_.Url("/news/"), U("見つかる")}).status, 0);
  EXPECT_EQ(Pio({"update-ng"}).status, 0);
  ASSERT_TRUE(WaitFor([] { return Has(Out("shared"), "TainakaRitsu: ") && Has(Out("shared"), "IzumiKonata: "); }));
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
  std::string all = Out("shared");
  ASSERT_TRUE(Has(all, "全処理終了")) << all;
  std::size_t from = 0;
  while (from < all.size()) {
    std::size_t end = all.find('\n', from);
    std::string line = all.substr(from, end == std::string::npos ? std::string::npos : end - from);
    for (const char* helper : {"NagatoYuki: ", "TainakaRitsu: ", "IzumiKonata: "}) {
      std::size_t at = line.find(helper);
      EXPECT_TRUE(at == std::string::npos || at == 0) << "a helper's line inside another: " << line;
    }
    if (end == std::string::npos) break;
    from = end + 1;
  }
}

TEST_F(ResidentTest, QuietLeavesOnlyTheMainLog) {
  pid_t pid = Start({"--quiet"}, "quiet");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitFor([] { return Has(Out("quiet"), "板常駐とスレ巡回の開始..."); })) << Out("quiet");
  // A command answered proves the helpers run.
  EXPECT_EQ(Pio({"list", "boards"}).status, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitForExit(pid), 0);
  EXPECT_TRUE(Has(Out("quiet"), "全処理終了")) << Out("quiet");
  EXPECT_EQ(Err("quiet"), "");
}

TEST_F(ResidentTest, EveryCommandHasItsOwnHelp) {
  ScratchDir fresh;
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
