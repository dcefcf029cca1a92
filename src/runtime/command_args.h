// Registering without windows: the `pio` subcommands' dialog steps. Each runs the same code as
// the dialog or menu item, on the main thread, so what the character says reaches whoever
// asked (the front end has loaded the settings and the tracked list and runs the commander
// before these run, and saves what changed afterwards). Each returns the exit status: 0 on
// success, 1 otherwise.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace pio {

// The rest of a step that waits for the commander: the front end runs it on the main thread
// once the commander has done everything the step posted, and takes its exit status.
using ConsoleThen = std::function<int()>;

// pio add-board URL KEYWORD1 [KEYWORD2..4] [--ng WORD1 [WORD2]]   (args: everything after "add-board")
// Fills the dialog and asks the commander for the board's title; `then` presses "登録！".
int ConsoleAddBoard(const std::vector<std::string>& args, ConsoleThen& then);
// pio add-thread [--force] URL. Fills the dialog with the thread address the URL stands for and
// asks for the title; `then` presses "登録！" (answering its question with Yes under --force).
int ConsoleAddThread(const std::vector<std::string>& args, ConsoleThen& then);
// pio update-ng
int ConsoleUpdateNg();
// pio catalogue: rebuilds Save/index.html from the folders and gives its full path (UTF-8)
// in `path`. A resident keeps following the page writes afterwards; a run on its own stops.
int ConsoleCatalogue(std::string& path, bool keep_following);

// Arguments arrive in the terminal's UTF-8; the program works in Shift_JIS. False when one
// holds a character Shift_JIS cannot (it would become "?" and change the meaning).
bool SjisArgs(const std::vector<std::string>& utf8, std::vector<std::string>& sjis);

// A refused command line: ピオ's reason (Shift_JIS, one line, saying what is wrong and what is
// allowed), then the usage line, both to whoever ran the command. Returns 1.
int RefuseInput(const std::string& reason_sjis, const std::string& usage);
// Removes the first `flag` from `args` wherever it stands; true when there was one.
bool TakeFlag(std::vector<std::string>& args, const std::string& flag);
// The reason for arguments SjisArgs refused.
extern const char* const kUnreadableArgs;

// A command's own remarks that are not the character's (usage lines, UTF-8, ending in "\n"):
// the caller's standard error. The front end routes them to whoever ran the command.
void CommandError(const std::string& utf8_text);
using CommandErrorSink = void (*)(const std::string& utf8_text);
void SetCommandErrorSink(CommandErrorSink sink);  // nullptr: this process's standard error

}  // namespace pio
