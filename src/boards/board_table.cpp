// The board list Cache\ita.bbs built from the service's board table page, and the re-pointing
// of stored records when boards have moved to another host.
#include <algorithm>
#include <string>

#include "boards/board_address.h"
#include "boards/board_jobs.h"
#include "boards/board_table.h"
#include "boards/move_to_board.h"
#include "net/http.h"
#include "platform/env.h"
#include "platform/fs.h"
#include "runtime/runtime.h"
#include "store/board_list.h"
#include "store/board_list_entry.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/record_lock.h"
#include "store/record_transaction.h"
#include "store/records.h"
#include "store/text.h"
#include "store/tracked_list.h"

namespace pio {
namespace {

// Links before the first category heading are site navigation, not boards.
constexpr const char* kCategoryMarker = "【<B>地震</B>】";
constexpr int kMarkerLength = 15;
constexpr int kLongestAddress = 50;  // what BoardListEntry::board_url holds

bool IsBoardAddress(const std::string& address, const std::vector<std::string>& domains) {
  bool on_service =
      std::any_of(domains.begin(), domains.end(), [&](const std::string& d) { return InStr(1, address, d) != 0; });
  // The board name becomes the subject cache's file name: a table that lists a board whose
  // name is no plain file name ("..\..\x") is not to be trusted with that entry. The entry
  // keeps text up to its first NUL, so an address holding one would be read back as another.
  return on_service && !address.empty() && address.back() == '/' && CountChar(address, "/") == 4 &&
         address.find('\0') == std::string::npos && PlainBoardNameOf(address).has_value();
}

// The entries of a board list whose address gives a board name that can name a file (a list
// written before that check may still hold one that cannot).
std::string UsableBoards(const std::string& list) {
  std::string usable;
  for (const BoardListEntry& entry : BoardListEntries(list))
    if (PlainBoardNameOf(entry.board_url)) usable += entry.Bytes();
  return usable;
}

}  // namespace

std::string BoardListOf(const std::string& page) {
  const std::vector<std::string> domains = platform::BoardDomains();
  std::string list;
  int start = InStr(1, page, kCategoryMarker) + kMarkerLength;
  for (;;) {
    int a = InStr(start, page, "http://");
    if (a == 0) break;
    int b = InStr(a, page, ">");
    if (b == 0) break;
    int c = InStr(b + 1, page, "<");
    if (c == 0) break;
    if (b - a <= kLongestAddress) {
      std::string address = page.substr(a - 1, b - a);
      std::string title = page.substr(b, c - b - 1);
      if (IsBoardAddress(address, domains)) {
        BoardListEntry entry;
        entry.board_title = title;  // a long title is cut, never split
        entry.board_url = address;
        list += entry.Bytes();
      }
      start = c + 5;
    } else {
      start = c + 6;
    }
  }
  return list;
}

namespace {

// Re-points one record file, under its lock, when `rewrite` says the board was found.
// The file keeps its size as read.
template <typename Rewrite>
void RewriteRecordFile(const std::string& name, std::size_t record_size, Rewrite rewrite) {
  auto lock = LockRecord(name);
  std::optional<std::string> file = ReadDataFile(FOLDER_CACHE, name);
  if (!file) return;
  FixedRecord record(std::max(record_size, file->size()), *file);
  if (!rewrite(record)) return;
  std::string bytes = *file;
  std::size_t head = std::min(record_size, bytes.size());
  bytes.replace(0, head, record.bytes().substr(0, head));
  if (!ReplaceDataFile(FOLDER_CACHE, name, bytes)) LogFileFailure("記録書き込み失敗");
}

}  // namespace

BoardListUpdate UpdateBoardList() {
  // An error page (404, a maintenance notice) or a page that names no board is no board
  // table: written, it would empty the list every registration and move depends on.
  HttpAnswer answer;
  std::string list;
  bool fetched = HttpFetchIfModified(platform::MenuUrl(), -1, answer, FetchKind::BoardTable) && answer.status == 200;
  if (fetched) list = BoardListOf(answer.body);
  if (list.empty()) {
    LogFailureReason("板一覧取得失敗", fetched ? std::string("no board in the page") : answer.reason);
    return BoardListUpdate::NotFetched;
  }
  // One replace-write: a reader in another thread sees the old list or the new one, never a
  // half-built one. A list that could not be written is no update either.
  const bool written = ReplaceDataFile(FOLDER_CACHE, "ita.bbs", list);
  if (!written) LogFileFailure("ita.bbs 書き込み失敗");
  return written ? BoardListUpdate::Updated : BoardListUpdate::NotSaved;
}

void ApplyBoardMoves() {
  std::optional<std::string> boards = LoadBoardList();
  if (!boards) return;
  *boards = UsableBoards(*boards);
  const std::string cache = "Cache";

  for (const std::string& name : platform::ListFilesWithSuffix(cache, ".cch")) {
    std::string old_address, new_address;
    {
      // Only the addresses change: the header is rewritten in place, the body left as it is.
      TrackedRecordTransaction stored(name, RecordRead::Header);
      TrackedThreadRecord record;
      std::string board_url;
      if (!stored || !FindBoardByTitle(*boards, stored.header().board_name, board_url)) continue;
      record.header = stored.header();
      if (!MoveRecordToBoard(record, board_url)) continue;
      old_address = stored.header().thread_url;
      new_address = record.header.thread_url;
      stored.header() = std::move(record.header);
      stored.CommitHeader();
    }
    // The tracked list follows the record, or the next search would find the thread again
    // under its new address and track it twice. The record goes first: after a kill in
    // between, the start-up check adds the new address from the record.
    if (old_address != new_address) ReplaceTracked(old_address, new_address);
  }
  for (const std::string& name : platform::ListFilesWithSuffix(cache, ".ita")) {
    RewriteRecordFile(name, BoardRecord::kSize, [&](FixedRecord& image) {
      BoardRecord record = BoardRecord::Parse(image.bytes());
      std::string board_url;
      if (!FindBoardByTitle(*boards, record.board_title, board_url)) return false;
      // A subject address that does not fit would be cut and useless: keep the old one.
      if (!BoardRecord::SubjectUrlFits(board_url + "subject.txt")) return false;
      record.board_url = board_url;
      record.subject_url = board_url + "subject.txt";
      image = FixedRecord(image.size(), record.Bytes());
      return true;
    });
  }
}

}  // namespace pio
