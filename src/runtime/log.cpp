#include "runtime/log.h"

#include <atomic>

#include "platform/fs.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

namespace pio {

using ui::Slot;
using ui::TheUi;

namespace {
std::atomic<LogObserver> g_log_observer{nullptr};
thread_local int t_pane = PANE_NAGATOYUKI;

int PaneControl(int pane) {
  switch (pane) {
    case PANE_NAGATOYUKI: return debug_ids::kYukiPane;
    case PANE_TAINAKARITSU: return debug_ids::kRitsuPane;
    case PANE_IZUMIKONATA: return debug_ids::kKonataPane;
    default: return 0;
  }
}
}  // namespace

void SetLogObserver(LogObserver observer) { g_log_observer.store(observer); }

const char* const kPaneResetLine = "---EditBoxメモリオーバー、リセットします。---\r\n";

void AppendLog(const std::string& text) {
  if (LogObserver observer = g_log_observer.load()) observer(text);
  ui::Ui& u = TheUi();
  if (u.TextLength(Slot::Main, main_ids::kLog) > kMainLogLimit) u.SetText(Slot::Main, main_ids::kLog, "");
  u.AppendText(Slot::Main, main_ids::kLog, text);
}

void AppendPaneLog(int pane, const std::string& text) {
  const int id = PaneControl(pane);
  if (id == 0) return;
  ui::Ui& u = TheUi();
  if (u.TextLength(Slot::Show, id) > kPaneLimit) {
    u.SetText(Slot::Show, id, "");
    u.AppendText(Slot::Show, id, kPaneResetLine);
  }
  u.AppendText(Slot::Show, id, text);
}

void LogFileFailure(const std::string& what) { LogFailureReason(what, platform::LastFsFailureText()); }

void SetThreadPane(int pane) { t_pane = pane; }

void LogFailureReason(const std::string& what, const std::string& reason) {
  const int id = PaneControl(t_pane);
  ui::Ui& u = TheUi();
  const std::string line = what + ": " + (reason.empty() ? std::string("?") : reason);
  // On a line of its own, also after a message's "[n] " label.
  const std::string shown = u.GetText(Slot::Show, id);
  AppendPaneLog(t_pane, (shown.empty() || shown.back() == '\n' ? "" : "\r\n") + line + "\r\n");
  u.FailureReasonShown(id, line);
}

}  // namespace pio
