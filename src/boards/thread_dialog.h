// The logic of the thread registration dialog ("Sure", caption "スレ登録"). The front end's
// window procedure calls these on the main thread; FetchThreadTitle (board_jobs.h) runs on
// the commander. Controls are reached through the UI port (ui::Slot::Sure).
#pragma once

#include "ui/control_ids.h"
#include "ui/controls.h"

namespace pio {

// The controls this logic reads and writes, for front ends without dialog windows.
const ui::WindowSpec& ThreadDialogForm();

// The example thread address put into the address edit in debug mode and shown in the hint.
extern const char* const kExampleThreadUrl;

// Creation finished: in debug mode the example address goes into the address edit.
void OnThreadDialogOpened();
// Text of the address edit changed: asks the commander for the thread's title.
void OnThreadAddressChanged();

// "登録！". True when the thread was registered (both records written, address tracked):
// the caller then makes the dialog's close request. False when the address or title is
// missing (the "vip" box) or the user declined to register a tracked thread again.
bool RegisterThread();

}  // namespace pio
