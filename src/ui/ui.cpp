#include "ui/ui.h"

namespace pio::ui {

Ui& TheUi() {
  static QuietUi quiet;
  Ui* ui = UiScope::Current();
  return ui ? *ui : quiet;
}

}  // namespace pio::ui
