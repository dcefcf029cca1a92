#include <windows.h>

#include "app/runtime.h"
#include "win_ui.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  pio::ConnectStoreToRuntime();
  return pio::win::RunProgram();
}
