// The six dialogs' window layouts (caption, size, controls in creation order).
#pragma once
#include <windows.h>

#include "ui/controls.h"

namespace pio::win::layout {

const ui::WindowSpec& Ita();
const ui::WindowSpec& Sure();
const ui::WindowSpec& Option();
const ui::WindowSpec& Vup();
const ui::WindowSpec& DatDown();
const ui::WindowSpec& About();

}  // namespace pio::win::layout
