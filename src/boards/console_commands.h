// Registering without windows: `pio add-board` and `pio add-thread`. Each runs the same code as
// the dialog, on the main thread, so what the character says reaches whoever asked (the front
// end has loaded the settings and the tracked list and runs the commander before these run,
// and saves what changed afterwards). Each returns the exit status: 0 on success, 1 otherwise.
#pragma once
#include <string>
#include <vector>

#include "runtime/command_args.h"

namespace pio {

// pio add-board URL KEYWORD1 [KEYWORD2..4] [--ng WORD1 [WORD2]]   (args: everything after "add-board")
// Fills the dialog and asks the commander for the board's title; `then` presses "登録！".
int ConsoleAddBoard(const std::vector<std::string>& args, ConsoleThen& then);
// pio add-thread [--force] URL. Fills the dialog with the thread address the URL stands for and
// asks for the title; `then` presses "登録！" (answering its question with Yes under --force).
int ConsoleAddThread(const std::vector<std::string>& args, ConsoleThen& then);

}  // namespace pio
