// The layouts of the main window, its menu and the debug window "Show" as data. The control
// lists are in creation order; styles are the Win32 numbers.
#pragma once
#include <cstdint>
#include <vector>

#include "ui/controls.h"

namespace pio::ui {

namespace style {
constexpr std::uint32_t WS_OVERLAPPED = 0x00000000, WS_CAPTION = 0x00C00000, WS_SYSMENU = 0x00080000,
                        WS_MINIMIZEBOX = 0x00020000, WS_VISIBLE = 0x10000000, WS_DISABLED = 0x08000000,
                        WS_TABSTOP = 0x00010000, WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000;
constexpr std::uint32_t WS_EX_CONTROLPARENT = 0x00010000, WS_EX_CLIENTEDGE = 0x00000200, WS_EX_STATICEDGE = 0x00020000;
constexpr std::uint32_t BS_PUSHBUTTON = 0x0, BS_AUTOCHECKBOX = 0x3, BS_GROUPBOX = 0x7, BS_AUTORADIOBUTTON = 0x9,
                        BS_CENTER = 0x300, BS_PUSHLIKE = 0x1000;
constexpr std::uint32_t SS_LEFT = 0x0, SS_RIGHT = 0x2;
constexpr std::uint32_t ES_MULTILINE = 0x4, ES_AUTOVSCROLL = 0x40, ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800,
                        ES_WANTRETURN = 0x1000;
constexpr std::uint32_t LBS_NOTIFY = 0x1;
constexpr std::uint32_t PBS_VERTICAL = 0x4;
// Used by the dialogs' layouts (ui/dialog_layouts.cpp).
constexpr std::uint32_t WS_GROUP = 0x00020000, BS_DEFPUSHBUTTON = 0x1, SS_BITMAP = 0xE;
}  // namespace style

// The caption that the single-instance check looks for.
extern const char* const kMainCaption;

const WindowSpec& MainWindowSpec();
const WindowSpec& DebugWindowSpec();

struct MenuItemSpec {
  int id;               // 0 for a separator
  const char* caption;  // Shift_JIS; nullptr for a separator
  unsigned state;       // MF_* state value: 0 enabled, 3 greyed
};
extern const char* const kMenuTitle;
// The popup's items from top to bottom (the Win32 adapter may insert them at position 0 in
// reverse order, which gives the same menu).
const std::vector<MenuItemSpec>& MainMenuSpec();

}  // namespace pio::ui
