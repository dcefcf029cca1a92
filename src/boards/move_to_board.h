// A tracked thread's record re-pointed when its board has moved to another host.
#pragma once
#include <string>

#include "store/tracked_thread.h"

namespace pio {

// Rewrites the record's thread and dat addresses for the board's new address. Refused (false,
// record unchanged) when either rebuilt address would be 100 characters or longer, or when
// the record's thread address or the board address lacks the slashes to rebuild from.
bool MoveRecordToBoard(TrackedThreadRecord& record, const std::string& new_board_url);

}  // namespace pio
