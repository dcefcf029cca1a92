// One entry of Cache\ita.bbs, typed: a board's title and address as the service's board
// table lists them. The file is a sequence of 102-byte entries with no header.
#pragma once
#include <string>
#include <vector>

#include "store/records.h"
#include "store/typed_record.h"

namespace pio {

class BoardListEntry : public TypedRecord<BoardListEntry, board_list_entry::kSize> {
 public:
  std::string board_title;  // a title too long is cut, never split
  std::string board_url;

  template <typename Entry, typename Visit>
  static void VisitFields(Entry& e, const Visit& visit) {
    visit(e.board_title, board_list_entry::board_title);
    visit(e.board_url, board_list_entry::board_url);
  }
};

// The whole entries of a board list in file order; a partial entry at the end is left out.
std::vector<BoardListEntry> BoardListEntries(const std::string& list);

}  // namespace pio
