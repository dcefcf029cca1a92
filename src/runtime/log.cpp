#include "runtime/log.h"

#include <atomic>

#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

namespace pio {

using ui::Slot;
using ui::TheUi;

namespace {
std::atomic<LogObserver> g_log_observer{nullptr};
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
  int id = 0;
  switch (pane) {
    case PANE_NAGATOYUKI: id = debug_ids::kYukiPane; break;
    case PANE_TAINAKARITSU: id = debug_ids::kRitsuPane; break;
    case PANE_IZUMIKONATA: id = debug_ids::kKonataPane; break;
    default: return;
  }
  ui::Ui& u = TheUi();
  if (u.TextLength(Slot::Show, id) > kPaneLimit) {
    u.SetText(Slot::Show, id, "");
    u.AppendText(Slot::Show, id, kPaneResetLine);
  }
  u.AppendText(Slot::Show, id, text);
}

}  // namespace pio
