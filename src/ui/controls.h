// Window and control layouts as data. Both adapters build their windows from these tables;
// style values are the Win32 numbers (the console model ignores them).
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace pio::ui {

enum class ControlKind { Button, Static, Edit, ListBox, ProgressBar, ComboBox };

struct ControlSpec {
  int id;
  ControlKind kind;
  const char* caption;  // Shift_JIS
  std::uint32_t style;  // WS_* | BS_* | ES_* ... (WS_CHILD | WS_VISIBLE are added by the adapter)
  std::uint32_t ex_style;
  int x, y, w, h;  // client coordinates
};

// A window's outer rectangle in screen coordinates.
struct ScreenRect {
  int left, top, right, bottom;
};

struct ScreenPoint {
  int x, y;
};

struct WindowSpec {
  const char* class_name;  // "NORMAL0" or "NORMALDLG"
  const char* caption;     // Shift_JIS
  std::uint32_t style;
  std::uint32_t ex_style;
  int width, height;                  // outer size
  std::vector<ControlSpec> controls;  // in creation order
  // Where a dialog opens when its place is fixed (screen coordinates); none: centred on the
  // window that owns it.
  std::optional<ScreenPoint> place = std::nullopt;
};

// Where a dialog of `spec` opens over its owner's rectangle `owner`, kept inside `work` (the
// owner's screen, without the task bar): its fixed place when it has one, else centred on the
// owner, moved in where it would stand off the screen.
ScreenPoint DialogPlace(const WindowSpec& spec, const ScreenRect& owner, const ScreenRect& work);

}  // namespace pio::ui
