// Board-patrol jobs run by the workers.
#pragma once
#include <cstdint>

namespace pio {

// Commander: download the board table and rebuild Cache\ita.bbs from it. False, with the old
// list left as it was, when the page could not be fetched, answered other than 200 or named
// no board.
bool UpdateBoardList();
// The outcome of the last UpdateBoardList (read by the console after the commander ran it).
bool BoardListUpdated();
void ApplyBoardMoves();  // commander: rewrite records of boards that moved
// Commander: title of the thread typed in the "Sure" dialog. `change` is the number a change of
// the address posted (0: fetch whatever the box holds); a request of an earlier change is passed.
void FetchThreadTitle(std::uintptr_t change = 0);
void RunSearchPass();  // TainakaRitsu's TM_WORK (with its 60-second rule)

}  // namespace pio
