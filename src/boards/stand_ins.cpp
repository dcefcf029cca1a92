// Stand-ins until the board patrol lands; replaced by the real files.
#include "boards/board_jobs.h"

namespace pio {
void UpdateBoardList() {}
void ApplyBoardMoves() {}
void FetchThreadTitle() {}
void RunSearchPass() {}
}  // namespace pio
