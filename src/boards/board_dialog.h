// The logic of the board registration dialog ("Ita", caption "板登録"). The window itself is
// built by the front end from the control table; its procedure calls these on the main
// thread, and the commander calls the lookup. Controls are reached through the UI port
// (ui::Slot::Ita) by the ids of ui/control_ids.h.
#pragma once
#include <string>

#include "ui/control_ids.h"
#include "ui/controls.h"

namespace pio {

namespace ita_dialog {
constexpr int kWordLimit = 30;  // text limit of the six keyword and NG edits
}  // namespace ita_dialog

// The controls this logic reads and writes, for front ends without dialog windows (the
// console commands and the tests build the dialog's slot from it).
const ui::WindowSpec& BoardDialogForm();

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

// "登録！". True when a board record was written: the caller then makes the dialog's close
// request. False when the title or keyword 1 is missing (the "vip" box was shown; the
// dialog stays open).
bool RegisterBoard();

// The commander's board lookup: compares the address edit with every board_url of
// `board_list` (the whole of ita.bbs) and sets the title static to the first match's title
// or to empty; with no entry at all the static is left as it is.
void LookUpBoardTitle(const std::string& board_list);

}  // namespace pio
