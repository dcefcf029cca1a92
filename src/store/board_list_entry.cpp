/*
 * Splits a board list into fixed-size entries, stepping by kSize; a trailing partial entry fails
 * the bound check and is skipped.
 */
#include "store/board_list_entry.h"

namespace pio {

std::vector<BoardListEntry> BoardListEntries(const std::string& list) {
  std::vector<BoardListEntry> entries;
  for (std::size_t at = 0; at + BoardListEntry::kSize <= list.size(); at += BoardListEntry::kSize)
    entries.push_back(BoardListEntry::Parse(list.substr(at, BoardListEntry::kSize)));
  return entries;
}

}  // namespace pio
