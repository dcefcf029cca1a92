// Logic of the archive dialog ("DatDown"): the five buttons, the destination check, the
// busy count and the close refusal. The window itself (controls, folder picker, modal loop)
// belongs to the front end, which calls these on the main thread.
#pragma once
#include <cstddef>
#include <string>

#include "ui/control_ids.h"

namespace pio {

namespace archive_dialog {
// The settings field holds at most this many bytes of destination text.
constexpr std::size_t kMaxDestination = 200;
}  // namespace archive_dialog

// After the controls exist: the destination field from the settings, busy count 0.
void InitArchiveDialog();
// A click on one of the five run buttons (other ids are ignored). Queues the operation on
// the commander and counts it as busy; the move is refused when its destination does not
// exist or is too long for the settings.
void OnArchiveButton(int control_id);
// The move's destination check: true when `destination` may be stored as the move's
// destination; false after telling the user why not (message box).
bool AcceptArchiveDestination(const std::string& destination);
// The folder picker chose `path`: the destination field gets it, ending in a separator.
void SetPickedArchiveFolder(const std::string& path);
// A close request (button or close box): false while operations are queued or running, after
// telling the user so; true when the front end may close the dialog.
bool ArchiveDialogMayClose();

// Operations queued or running.
int ArchiveBusyCount();
// Called by each operation when it ends (commander thread).
void ArchiveJobDone();

}  // namespace pio
