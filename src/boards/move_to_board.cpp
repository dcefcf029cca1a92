/*
 * Re-points a tracked record's thread and dat addresses to a moved board, leaving the record
 * unchanged on refusal.
 */
#include "boards/move_to_board.h"

#include "net/url_forms.h"

namespace pio {

bool MoveRecordToBoard(TrackedThreadRecord& record, const std::string& new_board_url) {
  std::optional<ThreadAddresses> moved = ThreadAddressesOnBoard(record.header.thread_url, new_board_url);
  if (!moved) return false;
  record.header.thread_url = moved->thread_url;
  record.header.dat_url = moved->dat_url;
  return true;
}

}  // namespace pio
