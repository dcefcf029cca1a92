// The six dialogs' window layouts (caption, size, controls in creation order), beside the
// main and debug windows' in ui/windows.h.
#pragma once
#include "ui/controls.h"

namespace pio::ui {

const WindowSpec& ItaDialogSpec();
const WindowSpec& SureDialogSpec();
const WindowSpec& OptionDialogSpec();
const WindowSpec& VupDialogSpec();
const WindowSpec& DatDownDialogSpec();
const WindowSpec& AboutDialogSpec();

}  // namespace pio::ui
