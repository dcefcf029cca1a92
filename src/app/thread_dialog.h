// The thread registration dialog ("Sure", caption "スレ登録") between its controls and the
// thread registration job: a change of the address has the commander look its title up into
// the dialog, "登録！" reads the address and the titles shown into a ThreadRequest. The window
// belongs to the front end, which calls these on the main thread.
#pragma once
#include <cstdint>

namespace pio {

// Creation finished: in debug mode the example address goes into the address edit.
void OnThreadDialogOpened();
// Text of the address edit changed: asks the commander for the thread's title.
void OnThreadAddressChanged();

// "登録！". True when the thread was registered: the caller then makes the dialog's close
// request. A refusal was told; a tracked thread is registered again only when the user says
// yes to the question.
bool OnThreadRegisterClicked();

// Commander: the title of the thread in the address edit into the dialog. `change` is the
// number a change of the address posted (0: fetch whatever the box holds); a request of an
// earlier change is passed.
void FetchThreadTitle(std::uintptr_t change = 0);

}  // namespace pio
