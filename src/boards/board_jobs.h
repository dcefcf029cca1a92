// Board-patrol jobs run by the workers.
#pragma once
#include <cstdint>

namespace pio {

// Commander: download the board table and rebuild Cache\ita.bbs from it. False, with the old
// list left as it was, when the page could not be fetched, answered other than 200 or named
// no board, or when the new list could not be written.
bool UpdateBoardList();
// What the last UpdateBoardList came to (read by the console after the commander ran it).
enum class BoardListUpdate {
  None,        // none has run
  Updated,     // fetched and written
  NotFetched,  // no board table came (no answer, not 200, no board named)
  NotSaved,    // a board table came, but Cache\ita.bbs could not be written
};
BoardListUpdate LastBoardListUpdate();
void ApplyBoardMoves();  // commander: rewrite records of boards that moved
// Commander: title of the thread typed in the "Sure" dialog. `change` is the number a change of
// the address posted (0: fetch whatever the box holds); a request of an earlier change is passed.
void FetchThreadTitle(std::uintptr_t change = 0);
void RunSearchPass();  // TainakaRitsu's TM_WORK (with its 60-second rule)

}  // namespace pio
