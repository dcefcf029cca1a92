// Logic of the options dialog ("Option"): filling the controls from the settings and saving
// them. The window (controls, focus, closing) belongs to the front end.
#pragma once
#include <cstddef>

namespace pio {

namespace options_dialog {
constexpr int kDone = 1001;       // "完了"
constexpr int kLoveCall = 1009;   // check box: use the love call
constexpr int kHandle = 1004;     // edit
constexpr int kTrip = 1019;       // edit
constexpr int kCancel = 1018;     // "やめる"
constexpr int kRawDat = 1032;     // check box: write the original dat
constexpr int kKByte = 1006;
constexpr int kMByte = 1007;
constexpr int kGByte = 1012;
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
