/*
 * Process entry: hands control to RunProgram and returns its exit code.
 */
#include <windows.h>

#include "win_ui.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return pio::win::RunProgram(); }
