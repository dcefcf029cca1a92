/*
 * Turns the debug window's two check boxes into starting or stopping the search and patrol timers,
 * with a line in the matching pane for each change. It also shows or hides that window after the
 * main window's Debug box. Both boxes share one helper, which reads the box and then sets or kills
 * its timer.
 */
#include "app/consoles.h"

#include "app/shell.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

namespace pio {

using ui::Slot;
using ui::TheUi;

namespace {
void ApplyTimerBox(int box, int timer, std::uint32_t period, int pane) {
  ui::Ui& u = TheUi();
  if (u.IsChecked(Slot::Show, box)) {
    u.SetTimer(timer, period);
    AppendPaneLog(pane, "\r\n(タイマーが起動しました)\r\n");
  } else {
    u.KillTimer(timer);
    AppendPaneLog(pane, "\r\n(タイマーが切られました)\r\n");
  }
}
}  // namespace

void ApplyRitsuCheckbox() { ApplyTimerBox(debug_ids::kRitsu, kSearchTimer, kSearchPeriod, PANE_TAINAKARITSU); }

void ApplyKonataCheckbox() { ApplyTimerBox(debug_ids::kKonata, kPatrolTimer, kPatrolPeriod, PANE_IZUMIKONATA); }

void ShowDebugWindowPerCheckbox() {
  ui::Ui& u = TheUi();
  u.ShowWindow(Slot::Show, u.IsChecked(Slot::Main, main_ids::kDebug));
}

}  // namespace pio
