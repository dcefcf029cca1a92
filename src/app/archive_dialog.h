// The archive dialog ("DatDown") between its controls and the archive jobs: each run button
// reads its fields into a request and queues it, the busy count keeps the dialog open while
// work is queued. The window itself (controls, folder picker, modal loop) belongs to the front
// end, which calls these on the main thread.
#pragma once
#include <string>

namespace pio {

// After the controls exist: the destination field from the settings, busy count 0.
void InitArchiveDialog();
// A click on one of the five run buttons (other ids are ignored). Queues the operation on
// the commander and counts it as busy; a refused move is told and queues nothing.
void OnArchiveButton(int control_id);
// The folder picker chose `path`: the destination field gets it, ending in a separator.
void SetPickedArchiveFolder(const std::string& path);
// A close request (button or close box): false while operations are queued or running, after
// telling the user so; true when the front end may close the dialog.
bool ArchiveDialogMayClose();

// Operations queued or running.
int ArchiveBusyCount();

}  // namespace pio
