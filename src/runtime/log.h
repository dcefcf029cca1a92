// The main log and the helpers' panes: the limits of what the windows that show them hold.
// AppendLog / AppendPaneLog, the writers, are declared in runtime/runtime.h; what they write
// goes to the calling thread's show port.
#pragma once
#include <string>

namespace pio {

// Main log limit (bytes) above which the log is emptied, and the pane limit above which a pane
// is reset to kPaneResetLine.
constexpr int kMainLogLimit = 10240;
constexpr int kPaneLimit = 16000;
extern const char* const kPaneResetLine;

}  // namespace pio
