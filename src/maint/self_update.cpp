#include "maint/self_update.h"

#include <cstdint>

#include "maint/maint_jobs.h"
#include "maint/texts.h"
#include "net/http.h"
#include "platform/clock.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/records.h"
#include "store/text.h"

namespace pio {
namespace {

namespace su = self_update;

constexpr Field kReplyMessage{6, 101};
constexpr Field kReplyUrl{107, 101};
// Handing over waits for the other process to let go of its file, but not for ever.
constexpr int kHandOverTries = 300;  // 100 ms apart
constexpr int kCleanUpTries = 30;

bool Start(const std::string& path) {
  const ProgramStarter* starter = ProgramStarterScope::Current();
  return starter && *starter ? (*starter)(path) : platform::StartProgram(path);
}

// Renames `from` to `to`, retrying every 100 ms while `from` is still there.
bool RenameWhenFree(const std::string& from, const std::string& to, int tries) {
  for (int i = 0; i < tries; ++i) {
    if (platform::MovePath(from, to) || !platform::FileExists(from)) return true;
    platform::SleepMs(100);
  }
  return false;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

const char kNoVersionReplyText[] = "データ取得失敗。\r\n作者さん、もしかしてもう更新する気が無いのかも…？";

VersionReply CheckVersion() {
  VersionReply out;
  std::string body;
  if (!HttpFetch(platform::UpdateUrl() + "pio.up", body, FetchKind::VersionReply)) {
    LogFailureReason("pio.up 取得失敗", LastFetchReason());
    return out;
  }
  FixedRecord reply(su::kReplySize, body);
  if (reply.bytes().compare(0, 4, std::string("PIO\0", 4)) != 0) {
    LogFailureReason("pio.up 取得失敗", LastFetchReason() + ", no version reply");
    out.kind = VersionReply::Kind::NotAReply;
    return out;
  }
  out.kind = VersionReply::Kind::Reply;
  out.version = reply.U16(4);
  out.message = reply.Text(kReplyMessage);
  out.url = reply.Text(kReplyUrl);
  return out;
}

void LogDownloadUrl(const VersionReply& reply) { AppendLog("ダウンロードURL：\r\n" + reply.url + "\r\n"); }

bool IsNewerVersion(int version) { return version > kPioVersion; }

bool OfferUpdate(int version, const std::string& text, StatusPort& user) {
  if (!IsNewerVersion(version)) {
    AppendLog("バージョンアップ必要無し。\r\n");
    return false;
  }
  AppendLog(text);
  user.Tell({text, NumberText(version)});
  if (!user.Ask({"新バージョンが利用できます。自動バージョンアップを実行しますか?"})) return false;
  std::string exe;
  // An error page is delivered as a body too; only a Windows executable is worth installing.
  const bool fetched = HttpFetch(platform::UpdateUrl() + "n.exe", exe, FetchKind::UpdateProgram);
  if (!fetched || exe.compare(0, 2, "MZ") != 0) {
    AppendLog("ダウンロード失敗？\r\n");
    LogFailureReason("n.exe 取得失敗", fetched ? LastFetchReason() + ", no Windows program" : LastFetchReason());
    return false;
  }
  if (!ReplaceDataFile(FOLDER_NONE, su::kDownloaded, exe)) {
    LogFileFailure("n.exe 書き込み失敗");
    DeleteDataFile(FOLDER_NONE, su::kDownloaded);
    AppendLog("新しいピオを保存できなかったよ。。。ディスクを確認してね。\r\n");
    return false;
  }
  user.Tell({FarewellLetterText()});
  if (!Start(su::kDownloaded)) {
    // Closing now would leave the user with no Pio at all.
    AppendLog("新しいピオを起動できなかったよ。。。このまま続けるね。\r\n");
    return false;
  }
  return true;
}

bool FinishSelfUpdateAs(const std::string& executable_path) {
  if (Contains(executable_path, su::kPrevious)) {
    // Third start: put the new version in place and hand over to it.
    return RenameWhenFree(su::kDownloaded, su::kInstalled, kHandOverTries) && Start(su::kInstalled);
  }
  if (Contains(executable_path, su::kDownloaded)) {
    // Second start: move the old version aside once it has let go of its file. A Pio_old.exe
    // left from an earlier update would block the rename for good; it is stale only while
    // there is a Pio.exe to move.
    if (platform::FileExists(su::kInstalled)) platform::DeleteFile(su::kPrevious);
    if (!RenameWhenFree(su::kInstalled, su::kPrevious, kHandOverTries)) {
      AppendLog("前のピオがまだ動いてるみたい。入れ替えはまた今度ね。\r\n");
      return false;
    }
    bool started = Start(su::kPrevious);
    const std::string profile = ProfileText();
    if (!ReplaceDataFile(FOLDER_NONE, su::kProfileFile, profile)) LogFileFailure("プロフィール書き込み失敗");
    if (!started) AppendLog("前のピオを起動できなかったよ。。。このまま続けるね。\r\n");
    return started;
  }
  // Normal start: the previous version may still be on its way out.
  for (int i = 0; i < kCleanUpTries && platform::FileExists(su::kPrevious); ++i) {
    if (platform::DeleteFile(su::kPrevious)) break;
    platform::SleepMs(100);
  }
  return false;
}

bool FinishSelfUpdate() { return FinishSelfUpdateAs(platform::ExecutablePath()); }

}  // namespace pio
