// Logic of the version-up dialog ("Vup"), opened at start when Setting.ini is older than
// this version. The front end posts VM_CONVERT_SETTINGS to the dialog once it is shown and
// closes it after RunVersionUp returns.
#pragma once

namespace pio {

namespace version_up_dialog {
constexpr const char* kNotice = "バージョンアップ中...ちょっと待ってね";
}  // namespace version_up_dialog

// VM_CONVERT_SETTINGS: converts the old files; a repeated message converts nothing more
// (converted records read as old ones would be ruined). The front end then closes the dialog.
void RunVersionUp();

}  // namespace pio
