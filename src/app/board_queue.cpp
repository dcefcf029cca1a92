/*
 * Wraps the board jobs in closures posted to the commander, each under its own thread message; the
 * commander's handler runs the closure in place of its built-in job. ReloadBoardsAndFollowMoves is
 * the job the move message runs, whether queued here or posted plain.
 */
#include "app/board_queue.h"

#include <utility>

#include "runtime/messages.h"
#include "runtime/runtime.h"

namespace pio {

bool QueueBoardListUpdate(std::function<void(BoardListUpdate)> then) {
  return PostCallToWorker(Worker::NagatoYuki, TM_UPDATE_BOARD_TABLE, [then = std::move(then)] {
    const BoardListUpdate update = UpdateBoardList();
    // An empty continuation is skipped; the update has still been fetched and written.
    if (then) then(update);
  });
}

bool QueueBoardMoves(std::function<void(BoardListUpdate)> then) {
  return PostCallToWorker(Worker::NagatoYuki, TM_BOARD_MOVE, [then = std::move(then)] {
    const BoardListUpdate update = ReloadBoardsAndFollowMoves();
    if (then) then(update);
  });
}

bool QueueThreadTitle(const std::string& address, std::function<void(const std::optional<ThreadTitle>&)> then) {
  return PostCallToWorker(Worker::NagatoYuki, TM_FETCH_THREAD_TITLE, [address, then = std::move(then)] {
    const std::optional<ThreadTitle> found = LookUpThreadTitle(address);
    if (then) then(found);
  });
}

BoardListUpdate ReloadBoardsAndFollowMoves() {
  AppendPaneLog(PANE_NAGATOYUKI, "板移転の処理...\r\n");
  AppendPaneLog(PANE_NAGATOYUKI, "　bbstable.htmlリロード...");
  const BoardListUpdate update = UpdateBoardList();
  AppendPaneLog(PANE_NAGATOYUKI, "完了\r\n　ファイル書き換え処理中...");
  // Moves are applied whatever the fetch returned; the update itself is only passed back to the
  // caller.
  ApplyBoardMoves();
  AppendPaneLog(PANE_NAGATOYUKI, "完了\r\n全終了。\r\n");
  return update;
}

}  // namespace pio
