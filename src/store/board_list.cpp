#include "store/board_list.h"

#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/records.h"

namespace pio {
namespace {

const char kBoardListFile[] = "ita.bbs";

// Calls `match` on each whole 102-byte entry; a partial entry at the end is ignored. Stops
// at the first entry for which `match` returns true and gives that entry.
template <typename Match>
std::optional<FixedRecord> FindEntry(const std::string& list, Match match) {
  for (std::size_t at = 0; at + board_list_entry::kSize <= list.size(); at += board_list_entry::kSize) {
    FixedRecord entry(board_list_entry::kSize, list.substr(at, board_list_entry::kSize));
    if (match(entry)) return entry;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> LoadBoardList() { return ReadDataFile(FOLDER_CACHE, kBoardListFile); }

std::optional<std::string> BoardTitleOf(const std::string& board_url) {
  std::optional<std::string> list = LoadBoardList();
  if (!list) return std::nullopt;
  auto entry = FindEntry(*list, [&](const FixedRecord& e) { return e.Text(board_list_entry::board_url) == board_url; });
  if (!entry) return std::nullopt;
  return entry->Text(board_list_entry::board_title);
}

bool FindBoardByTitle(const std::string& board_list, const std::string& title, std::string& board_url) {
  // An empty title (a thread registered for a board the table does not know, a table link
  // whose text starts with a tag) names no board: matching "" with "" would move a record to
  // an unrelated board.
  if (title.empty()) return false;
  auto entry =
      FindEntry(board_list, [&](const FixedRecord& e) { return e.Text(board_list_entry::board_title) == title; });
  if (!entry) return false;
  board_url = entry->Text(board_list_entry::board_url);
  return true;
}

}  // namespace pio
