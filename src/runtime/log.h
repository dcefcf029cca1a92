// The main log and the helpers' panes: the limits of what the windows that show them hold
// and a hook that sees every main-log text. AppendLog / AppendPaneLog, the writers, are
// declared in runtime/runtime.h.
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
