// Logic of the options dialog ("Option"): filling the controls from the settings and saving
// them. The window (controls, focus, closing) belongs to the front end.
#pragma once
#include <cstddef>

#include "ui/control_ids.h"

namespace pio {

namespace options_dialog {
// Field limits of the settings: handle and trip 50 bytes each, and the love-call name built
// from both (11 bytes of markup) at most 101 bytes.
constexpr std::size_t kMaxHandle = 50;
constexpr std::size_t kMaxTrip = 50;
constexpr std::size_t kMaxHandleAndTrip = 90;
}  // namespace options_dialog

// After the controls exist: check box, edits and unit from the settings.
void InitOptionsDialog();
// The love-call check box was clicked: the edits follow its state (the front end then puts
// the focus into the handle edit when it is checked).
void OnLoveCallClicked();
// "完了": true when the settings were stored and written to Setting.ini, so the front end
// closes the dialog; false (after telling the user why) when the dialog stays open.
bool SaveOptions();

}  // namespace pio
