// The log console (main-window edit 1004) and the debug window's panes: the limits of what
// they hold and a hook that sees every main-log text. AppendLog / AppendPaneLog, the writers,
// are declared in runtime/runtime.h.
#pragma once
#include <string>

namespace pio {

// Main log limit (bytes) above which the log is emptied, and the pane limit above which a pane
// is reset to kPaneResetLine.
constexpr int kMainLogLimit = 10240;
constexpr int kPaneLimit = 16000;
extern const char* const kPaneResetLine;

// Sees every text given to AppendLog, whether or not a window shows it (tests use it).
using LogObserver = void (*)(const std::string& text);
void SetLogObserver(LogObserver observer);

}  // namespace pio
