// Registering without windows: the `pio` subcommands. Each runs the same code as the dialog or
// menu item, so what the character says reaches the console (the console UI is set up with the
// main and debug windows before these run, and no worker is running). Each returns the exit
// status: 0 on success, 1 otherwise.
#pragma once
#include <string>
#include <vector>

namespace pio {

// pio add-board URL KEYWORD1 [KEYWORD2..4] [--ng WORD1 [WORD2]]   (args: everything after "add-board")
int ConsoleAddBoard(const std::vector<std::string>& args);
// pio add-thread URL
int ConsoleAddThread(const std::vector<std::string>& args);
// pio update-ng
int ConsoleUpdateNg();
// pio catalogue: rebuilds Save/index.html from the folders and prints its path
int ConsoleCatalogue();

}  // namespace pio
