#include <windows.h>

#include "runtime/runtime.h"
#include "win_ui.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  pio::ConnectPortsToRuntime();
  return pio::win::RunProgram();
}
