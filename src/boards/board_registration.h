// Registering a board to search: the form the user filled, checked and written as a board
// record. The refusals' words are this job's; a front end only shows them.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "runtime/status_port.h"

namespace pio {

// Characters a keyword or NG word edit takes; the record's field counts bytes and decides.
constexpr int kBoardWordLimit = 30;

struct BoardForm {
  std::string address;  // the board's address, as in the board list ("http://host/name/")
  // The board's title in the board list; empty when the address is not one of its boards.
  std::string title;
  std::array<std::string, 4> keywords;  // the first one is required
  std::array<std::string, 2> ng_words;
};

enum class BoardRefusal {
  None,
  OddBoardName,    // the address names a board that could not name a file
  Incomplete,      // no title (an address not in the board list) or no first keyword
  AddressTooLong,  // its subject.txt address would not fit the record
  WordTooLong,     // a keyword or NG word longer than its field
  NotSaved,        // the record could not be written (the failure is logged, nothing more said)
};

struct BoardOutcome {
  BoardRefusal refusal = BoardRefusal::None;
  bool registered() const { return refusal == BoardRefusal::None; }
};

// What the user is told for a refusal; an empty text for None and NotSaved.
Notice BoardRefusalNotice(BoardRefusal refusal);

// Checks the form and writes its board record; a registered board has the commander refresh
// the main list and TainakaRitsu search at once.
BoardOutcome RegisterBoard(const BoardForm& form);

// The title of the first entry of `board_list` (the whole of ita.bbs) whose address is
// `address`, or "" when none is; nothing when the list holds no entry at all.
std::optional<std::string> BoardTitleIn(const std::string& board_list, const std::string& address);

}  // namespace pio
