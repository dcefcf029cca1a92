// The status port on the program's windows: a job's status line is a control of its dialog,
// a message is a message box, a question a box with Yes and No.
#pragma once
#include <string>

#include "runtime/status_port.h"
#include "ui/ui.h"

namespace pio {

class UiStatus : public StatusPort {
 public:
  // Boxes only: the job has no status line.
  UiStatus() = default;
  // Status lines go to control `id` of window `slot`.
  UiStatus(ui::Slot slot, int id) : slot_(slot), id_(id) {}

  void Status(const std::string& line) override;
  void Tell(const Notice& notice) override;
  bool Ask(const Notice& question) override;

 private:
  ui::Slot slot_ = ui::Slot::Main;
  int id_ = 0;  // 0: no status line
};

}  // namespace pio
