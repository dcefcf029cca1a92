// Window and control layouts as data. Both adapters build their windows from these tables;
// style values are the Win32 numbers (the console model ignores them).
#pragma once
#include <cstdint>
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

struct WindowSpec {
  const char* class_name;  // "NORMAL0" or "NORMALDLG"
  const char* caption;     // Shift_JIS
  std::uint32_t style;
  std::uint32_t ex_style;
  int width, height;                  // outer size
  std::vector<ControlSpec> controls;  // in creation order
};

}  // namespace pio::ui
