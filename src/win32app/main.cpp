#include <windows.h>

#include "app/ui_show.h"
#include "runtime/runtime.h"
#include "win_ui.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  pio::ConnectPortsToRuntime();
  pio::ShowOnWindows();
  return pio::win::RunProgram();
}
