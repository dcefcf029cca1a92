// Control ids of the main window and of the debug window "Show", which the log writers and
// the shell address.
#pragma once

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

}  // namespace pio
