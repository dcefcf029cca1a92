// Board-patrol jobs run by the workers.
#pragma once

namespace pio {

void UpdateBoardList();   // commander: download the board table, rebuild Cache\ita.bbs
void ApplyBoardMoves();   // commander: rewrite records of boards that moved
void FetchThreadTitle();  // commander: title of the thread typed in the "Sure" dialog
void RunSearchPass();     // TainakaRitsu's TM_WORK (with its 60-second rule)

}  // namespace pio
