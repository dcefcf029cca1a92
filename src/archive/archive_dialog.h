// Logic of the archive dialog ("DatDown"): the five buttons, the destination check, the
// busy count and the close refusal. The window itself (controls, folder picker, modal loop)
// belongs to the front end, which calls these on the main thread.
#pragma once
#include <cstddef>
#include <string>

namespace pio {

namespace archive_dialog {
constexpr int kDestination = 1004;       // edit: move destination
constexpr int kPicker = 1001;            // "..." folder picker (front end)
constexpr int kMove = 1018;              // move "実　行"
constexpr int kMoveStatus = 1003;
constexpr int kEarly = 1002;             // post-20 "実行"
constexpr int kEarlyStatus = 1013;
constexpr int kSkip = 1005;              // skip "実行"
constexpr int kSkipStatus = 1025;
constexpr int kWord = 1019;              // edit: the word
constexpr int kWordRun = 1008;           // word "実　行"
constexpr int kWordStatus = 1014;
constexpr int kImageless = 1039;         // image "実行"
constexpr int kImagelessStatus = 1017;
constexpr int kClose = 1037;             // "閉じる" (front end sends the close request)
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
