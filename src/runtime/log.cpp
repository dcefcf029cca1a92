/*
 * Forwards log text to the calling thread's show port. Failure reasons are formatted into the pane
 * the thread named with SetThreadPane, which is the commander's pane by default.
 */
#include "runtime/log.h"

#include <atomic>

#include "platform/fs.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/show_port.h"

namespace pio {

namespace {
thread_local int t_pane = PANE_NAGATOYUKI;
}  // namespace

const char* const kPaneResetLine = "---EditBoxメモリオーバー、リセットします。---\r\n";

void AppendLog(const std::string& text) { Shown().MainLog(text); }

void AppendPaneLog(int pane, const std::string& text) { Shown().PaneLog(pane, text); }

void AppendPaneLog(int pane, const std::string& text, LineWeight weight) { Shown().PaneLogAt(pane, text, weight); }

void LogFileFailure(const std::string& what) { LogFailureReason(what, platform::LastFsFailureText()); }

void SetThreadPane(int pane) { t_pane = pane; }

void LogFailureReason(const std::string& what, const std::string& reason) {
  ShowPort& shown = Shown();
  // An empty reason is shown as "?", so the line never ends in a bare colon.
  const std::string line = what + ": " + (reason.empty() ? std::string("?") : reason);
  // On a line of its own, also after a message's "[n] " label.
  AppendPaneLog(t_pane, (shown.PaneAtLineStart(t_pane) ? "" : "\r\n") + line + "\r\n", LineWeight::Failure);
  // The port is told after the line is in the pane, and it gets the reason without its line
  // breaks.
  shown.FailureReasonShown(t_pane, line);
}

}  // namespace pio
