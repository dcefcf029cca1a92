/*
 * UTF-8 text calls that convert through the Shift_JIS ones, and the lookup of the calling thread's
 * UI.
 */
#include "ui/ui.h"

#include "platform/encoding.h"

namespace pio::ui {

std::string Ui::GetTextUtf8(Slot slot, int id) { return platform::Utf8FromSjis(GetText(slot, id)); }

void Ui::ListAddUtf8(Slot slot, int id, const std::string& line) { ListAdd(slot, id, platform::SjisFromUtf8(line)); }

Ui& TheUi() {
  // One stateless fallback shared by every thread without a UI.
  static QuietUi quiet;
  Ui* ui = UiScope::Current();
  return ui ? *ui : quiet;
}

}  // namespace pio::ui
