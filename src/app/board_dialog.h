// The board registration dialog ("Ita", caption "板登録") between its controls and the board
// jobs: "登録！" reads the edits into a BoardForm and registers it; the commander keeps the
// board list in memory while the dialog is open and shows the title of the typed address. The
// window itself belongs to the front end, which calls these on the main thread.
#pragma once
#include <string>

#include "boards/board_registration.h"

namespace pio {

namespace ita_dialog {
constexpr int kWordLimit = kBoardWordLimit;  // text limit of the six keyword and NG edits
}  // namespace ita_dialog

// Creation finished: asks the commander to load the board list into memory.
void OnBoardDialogOpened();
// Text of the address edit changed: asks the commander to look the address up.
void OnBoardAddressChanged();
// "ReLoad": rebuild the board list from the service, reload it and look the address up
// again, as four ordered requests to the commander.
void ReloadBoardList();
// Close request (close box or "やめる"): the commander frees the board list. The caller then
// closes the dialog with code 0.
void OnBoardDialogClosing();

// "登録！". True when the board was registered: the caller then makes the dialog's close
// request. A refusal was told; the dialog stays open.
bool OnBoardRegisterClicked();

// Commander: the title static shows the title `board_list` (the whole of ita.bbs) gives the
// address edit, or nothing; with no entry at all the static is left as it is.
void ShowBoardTitle(const std::string& board_list);

}  // namespace pio
