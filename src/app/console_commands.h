// Registering without windows: the `pio` subcommands' dialog steps. Each runs the same code as
// the dialog or menu item, on the main thread, so what the character says reaches whoever
// asked (the front end has loaded the settings and the tracked list and runs the commander
// before these run, and saves what changed afterwards). Each returns the exit status: 0 on
// success, 1 otherwise.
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

// Arguments arrive in the terminal's UTF-8; the program works in Shift_JIS. False when one
// holds a character Shift_JIS cannot (it would become "?" and change the meaning).
bool SjisArgs(const std::vector<std::string>& utf8, std::vector<std::string>& sjis);

// A command's own remarks that are not the character's (usage lines, UTF-8, ending in "\n"):
// the caller's standard error. The front end routes them to whoever ran the command.
void CommandError(const std::string& utf8_text);
using CommandErrorSink = void (*)(const std::string& utf8_text);
void SetCommandErrorSink(CommandErrorSink sink);  // nullptr: this process's standard error

}  // namespace pio
