#include "boards/thread_registration.h"

#include <optional>
#include <vector>

#include "boards/board_address.h"
#include "boards/thread_folder.h"
#include "net/url_forms.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/board_list.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/folder_names.h"
#include "store/record_files.h"
#include "store/record_transaction.h"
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

// The registration record of `request`, naming the tracked record `cache_file`.
RegistrationRecord RegistrationOf(const ThreadRequest& request, const std::string& cache_file) {
  RegistrationRecord registration;
  registration.thread_url = request.address;
  registration.title = request.names.title;
  registration.cache_file = cache_file;
  registration.dat_url = DatUrlOfTyped(request.address);
  return registration;
}

// Both records of a thread claimed for tracking; a failed write is logged and the thread
// tracked all the same, as the list already holds it.
void WriteRecords(const ThreadRequest& request) {
  const std::string cache_file = RecordStamp() + ".cch";
  const std::string sure_file = RecordStamp() + ".sure";
  const RegistrationRecord registration = RegistrationOf(request, cache_file);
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

// The registration record a user's tracked record names; empty for a search's record.
std::string RegistrationFileOf(const TrackedThreadHeader& h) {
  const std::string& link = h.link_file;
  const bool sure = link.size() > 5 && link.compare(link.size() - 5, 5, ".sure") == 0;
  return h.origin == ThreadOrigin::User && sure && IsPlainName(link) ? link : std::string();
}

// A second record of one thread (an older version wrote one at each forced registration)
// goes with its registration: one patrol, one folder.
void DropRecord(const std::string& name) {
  TrackedRecordTransaction record(name, RecordRead::Header);
  if (!record) return;
  const std::string registration = RegistrationFileOf(record.header());
  record.Delete();
  if (!registration.empty()) DeleteDataFile(FOLDER_CACHE, registration);
}

// Registers anew a thread that has a tracked record: that record becomes the user's
// registration again, kept with its posts and its saved folder, its stop mark (a removal from
// a list, a SKIP) cleared. False when the thread has no record.
bool TakeOverRecord(const ThreadRequest& request) {
  const std::vector<std::string> names = TrackedRecordsOf(request.address);
  if (names.empty()) return false;
  for (std::size_t i = 1; i < names.size(); ++i) DropRecord(names[i]);
  // Under the record's lock: the patrol's writes of this record take these fields over.
  TrackedRecordTransaction record(names[0], RecordRead::Header);
  if (!record) return false;  // it ended meanwhile
  TrackedThreadHeader& h = record.header();
  std::string sure_file = RegistrationFileOf(h);
  if (sure_file.empty()) sure_file = RecordStamp() + ".sure";
  if (!WriteTypedRecord(sure_file, RegistrationOf(request, names[0]))) LogFileFailure("記録書き込み失敗");
  h.link_file = sure_file;
  h.origin = ThreadOrigin::User;
  h.stop_flag = false;
  if (!request.names.board_title.empty()) h.board_name = request.names.board_title;
  record.CommitHeaderOrWhole();
  return true;
}

// How often the tracked list holds `address`.
std::size_t TimesListed(const std::string& address) {
  const std::string text = TrackedListText();
  std::size_t n = 0;
  for (std::size_t at = text.find(address); at != std::string::npos; at = text.find(address, at + address.size())) ++n;
  return n;
}

}  // namespace

ThreadOutcome RegisterThread(const ThreadRequest& request, StatusPort& status) {
  if (request.address.empty() || request.names.title.empty()) return ThreadOutcome::Incomplete;
  // The key names the raw dat copy and the board name ties the record to its board: an
  // address whose names could leave the data folders is never stored.
  if (!HasPlainThreadNames(request.address)) return ThreadOutcome::OddNames;
  std::optional<TrackedClaim> claim;
  claim.emplace(request.address);
  if (!*claim) {
    const Notice question{"そのスレ、既に追跡中 or スキップ指定されてる。強制登録する?"};
    if (request.force) {
      status.Tell(question);
    } else if (!status.Ask(question)) {
      return ThreadOutcome::Declined;
    }
    // A thread is tracked by one record only: the one it has is taken over.
    if (TakeOverRecord(request)) {
      for (std::size_t n = TimesListed(request.address); n > 1; --n) RemoveTracked(request.address);
      if (!IsTracked(request.address)) AddTracked(request.address);
      PostToWorker(Worker::NagatoYuki, TM_REFRESH_LIST);
      return ThreadOutcome::Registered;
    }
    // Listed without a record (a thread the search found and a SKIP ended): tracked afresh.
    while (!*claim) {
      RemoveTracked(request.address);
      claim.emplace(request.address);
    }
  }
  WriteRecords(request);
  claim->Finish();
  PostToWorker(Worker::NagatoYuki, TM_REFRESH_LIST);
  PostToWorker(Worker::NagatoYuki, TM_TRACKED_COUNT, 1);
  return ThreadOutcome::Registered;
}

}  // namespace pio
