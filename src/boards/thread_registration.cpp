#include "boards/thread_registration.h"

#include "boards/board_address.h"
#include "boards/thread_folder.h"
#include "net/url_forms.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/board_list.h"
#include "store/fixed_record.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/registration_record.h"
#include "store/text.h"
#include "store/tracked_list.h"

namespace pio {

const char* const kExampleThreadUrl = "http://news22.2ch.net/test/read.cgi/news/1234567890/";

std::optional<ThreadTitle> LookUpThreadTitle(const std::string& address) {
  if (CountChar(address, "/") != 7 || InStr(1, address, "read.cgi") == 0) return std::nullopt;
  ThreadTitle found;
  found.title = FetchThreadPageTitle(address).value_or(std::string());
  // Empty when nothing is found, so a registration never stores the board of an earlier address.
  found.board_title = BoardTitleOf(BoardUrlOf(address)).value_or(std::string());
  return found;
}

Notice ThreadOutcomeNotice(ThreadOutcome outcome) {
  switch (outcome) {
    case ThreadOutcome::Incomplete:
      return {
          "登録できないよ。\r\n\r\nURLが良くない　→　良く\r\nスレタイ取得中　→　数秒待って再クリック！\r\n"
          "既に追跡中　→　Saveフォルダチェック",
          "vip"};
    case ThreadOutcome::OddNames: return {"マスター、そのスレのURLは板の名前かスレ番号がおかしいから登録できないよ。"};
    case ThreadOutcome::Registered:
    case ThreadOutcome::Declined: break;
  }
  return {""};
}

namespace {

// Both records of a thread claimed for tracking; a failed write is logged and the thread
// tracked all the same, as the list already holds it.
void WriteRecords(const ThreadRequest& request) {
  RegistrationRecord registration;
  const std::string cache_file = RecordStamp() + ".cch";
  const std::string sure_file = RecordStamp() + ".sure";
  registration.thread_url = request.address;
  registration.title = request.names.title;
  registration.cache_file = cache_file;
  registration.dat_url = DatUrlOfTyped(request.address);
  if (!WriteTypedRecord(sure_file, registration)) LogFileFailure("記録書き込み失敗");
  // The tracked record takes the dat address and title as the registration keeps them.
  const RegistrationRecord stored = RegistrationRecord::Parse(registration.Bytes());

  TrackedThreadRecord tracked;
  TrackedThreadHeader& h = tracked.header;
  h.link_file = sure_file;
  h.thread_url = request.address;
  h.dat_url = stored.dat_url;
  h.title = TrackedThreadHeader::Fitted(stored.title, TrackedThreadHeader::kTitleCapacity);
  h.board_name = request.names.board_title;
  h.origin = ThreadOrigin::User;
  h.folder = FolderForTitle(h.title);
  if (!WriteTrackedRecord(cache_file, tracked)) LogFileFailure("記録書き込み失敗");
}

}  // namespace

ThreadOutcome RegisterThread(const ThreadRequest& request, StatusPort& status) {
  if (request.address.empty() || request.names.title.empty()) return ThreadOutcome::Incomplete;
  // The key names the raw dat copy and the board name ties the record to its board: an
  // address whose names could leave the data folders is never stored.
  if (!HasPlainThreadNames(request.address)) return ThreadOutcome::OddNames;
  for (;;) {
    TrackedClaim claim(request.address);
    if (!claim) {
      const Notice question{"そのスレ、既に追跡中 or スキップ指定されてる。強制登録する?"};
      if (request.force) {
        status.Tell(question);
      } else if (!status.Ask(question)) {
        return ThreadOutcome::Declined;
      }
      RemoveTracked(request.address);
      continue;  // look again: the address may be listed more than once
    }
    WriteRecords(request);
    claim.Finish();
    PostToWorker(Worker::NagatoYuki, TM_REFRESH_LIST);
    PostToWorker(Worker::NagatoYuki, TM_TRACKED_COUNT, 1);
    return ThreadOutcome::Registered;
  }
}

}  // namespace pio
