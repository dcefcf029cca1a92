// Board jobs on their way to the commander for a front end without the dialogs. Each keeps
// the thread message the dialogs and the menu use, so the commander writes the same lines
// around the run; the outcome is handed to `then` on the commander. Each returns false when
// no commander runs: nothing is run then.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "boards/board_jobs.h"
#include "boards/thread_registration.h"

namespace pio {

// TM_UPDATE_BOARD_TABLE: fetch the board table into Cache\ita.bbs.
bool QueueBoardListUpdate(std::function<void(BoardListUpdate)> then);
// TM_BOARD_MOVE: the menu's "板移転": the board list fetched again, then the records of
// moved boards re-pointed (with the old list, when no new one came).
bool QueueBoardMoves(std::function<void(BoardListUpdate)> then);
// TM_FETCH_THREAD_TITLE: the title of the thread at `address` and of its board.
bool QueueThreadTitle(const std::string& address, std::function<void(const std::optional<ThreadTitle>&)> then);

// Commander: what TM_BOARD_MOVE does, its steps told on the commander's pane.
BoardListUpdate ReloadBoardsAndFollowMoves();

}  // namespace pio
