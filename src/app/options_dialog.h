// The options dialog ("Option") between its controls and the options: the controls show the
// current options, "完了" reads them into a form and saves it. The window (controls, focus,
// closing) belongs to the front end.
#pragma once

namespace pio {

// After the controls exist: check box, edits and unit from the settings.
void InitOptionsDialog();
// The love-call check box was clicked: the edits follow its state (the front end then puts
// the focus into the handle edit when it is checked).
void OnLoveCallClicked();
// "完了": true when the options were stored, so the front end closes the dialog; false (after
// telling the user why) when the dialog stays open.
bool OptionsDialogDone();

}  // namespace pio
