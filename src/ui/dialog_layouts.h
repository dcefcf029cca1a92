// The dialogs' window layouts (caption, size, controls in creation order), beside the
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
// The search window, opened modally like the dialogs.
const WindowSpec& SearchWindowSpec();

}  // namespace pio::ui
