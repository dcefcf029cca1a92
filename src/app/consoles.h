// The log console (main-window edit 1004) and the debug window "Show": its panes, bars and
// the check boxes that pause the patrols. AppendLog / AppendPaneLog are in runtime/runtime.h.
#pragma once
#include <string>

namespace pio {

// Control ids of the main window.
namespace main_ids {
constexpr int kList = 1000, kRegisterBoard = 1001, kDelete = 1002, kLogLabel = 1003, kLog = 1004,
              kRegisterThread = 1005, kBoards = 1006, kThreads = 1007, kOptions = 1008, kDebug = 1009,
              kTotalLabel = 1010, kTotal = 1011, kCache = 1012, kHours = 1015, kCount = 1017,
              kSaveFolder = 1018, kCurrentThread = 1019;
}  // namespace main_ids

// Control ids of the debug window.
namespace debug_ids {
constexpr int kYukiPane = 1004, kRitsuPane = 1019, kKonataPane = 1020, kRitsuButton = 1001,
              kKonataButton = 1018, kTestButton = 1002, kRitsu = 1009, kKonata = 1032,
              kJobBar = 1030, kBacklogBar = 1031, kLinkBar = 1033, kTimerBar = 1034, kCircleBar = 1035,
              kTrackedCount = 1025, kKill = 1036;
}  // namespace debug_ids

// Main log limit (bytes) above which the log is emptied, and the pane limit above which a pane
// is reset to kPaneResetLine.
constexpr int kMainLogLimit = 10240;
constexpr int kPaneLimit = 16000;
extern const char* const kPaneResetLine;

// Sees every text given to AppendLog, whether or not a window shows it (tests use it).
using LogObserver = void (*)(const std::string& text);
void SetLogObserver(LogObserver observer);

// Timer 2 / timer 3 follow the debug window's "Ritsu" / "Konata" boxes.
void ApplyRitsuCheckbox();
void ApplyKonataCheckbox();
// Shows or hides the debug window after the main window's "Debug" box.
void ShowDebugWindowPerCheckbox();

}  // namespace pio
