#include "store/board_list.h"

#include "store/board_list_entry.h"
#include "store/data_file.h"

namespace pio {
namespace {

const char kBoardListFile[] = "ita.bbs";

// The first whole entry for which `match` returns true; a partial entry at the end is
// ignored. The walk stops there, as a lookup runs once for each record of a board move.
template <typename Match>
std::optional<BoardListEntry> FindEntry(const std::string& list, Match match) {
  for (std::size_t at = 0; at + BoardListEntry::kSize <= list.size(); at += BoardListEntry::kSize) {
    BoardListEntry entry = BoardListEntry::Parse(list.substr(at, BoardListEntry::kSize));
    if (match(entry)) return entry;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> LoadBoardList() { return ReadDataFile(FOLDER_CACHE, kBoardListFile); }

std::optional<std::string> BoardTitleOf(const std::string& board_url) {
  std::optional<std::string> list = LoadBoardList();
  if (!list) return std::nullopt;
  auto entry = FindEntry(*list, [&](const BoardListEntry& e) { return e.board_url == board_url; });
  if (!entry) return std::nullopt;
  return entry->board_title;
}

bool FindBoardByTitle(const std::string& board_list, const std::string& title, std::string& board_url) {
  // An empty title (a thread registered for a board the table does not know, a table link
  // whose text starts with a tag) names no board: matching "" with "" would move a record to
  // an unrelated board.
  if (title.empty()) return false;
  auto entry = FindEntry(board_list, [&](const BoardListEntry& e) { return e.board_title == title; });
  if (!entry) return false;
  board_url = entry->board_url;
  return true;
}

}  // namespace pio
