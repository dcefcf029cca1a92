// Board-patrol jobs run by the workers.
#pragma once

namespace pio {

// What an update of the board list came to.
enum class BoardListUpdate {
  Updated,     // fetched and written
  NotFetched,  // no board table came (no answer, not 200, no board named)
  NotSaved,    // a board table came, but Cache\ita.bbs could not be written
};
// Commander: download the board table and rebuild Cache\ita.bbs from it. Unless Updated, the
// old list is left as it was.
BoardListUpdate UpdateBoardList();
void ApplyBoardMoves();  // commander: rewrite records of boards that moved
void RunSearchPass();    // TainakaRitsu's TM_WORK (with its 60-second rule)

}  // namespace pio
