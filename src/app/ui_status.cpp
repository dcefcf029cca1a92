/*
 * Writes a job's status lines into the control chosen at construction (nowhere when the id is 0)
 * and shows notices and questions in message boxes.
 */
#include "app/ui_status.h"

namespace pio {

void UiStatus::Status(const std::string& line) {
  if (id_ != 0) ui::TheUi().SetText(slot_, id_, line);
}

void UiStatus::Tell(const Notice& notice) {
  ui::TheUi().MessageBox(notice.text, notice.title, notice.warning ? ui::MB_ICONWARNING_ : ui::MB_OK_);
}

bool UiStatus::Ask(const Notice& question) {
  const unsigned type = ui::MB_YESNO_ | (question.warning ? ui::MB_ICONWARNING_ : 0u);
  // Any result other than ID_YES counts as no.
  return ui::TheUi().MessageBox(question.text, question.title, type) == ui::ID_YES;
}

}  // namespace pio
