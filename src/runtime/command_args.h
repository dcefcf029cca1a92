// What the `pio` subcommands share: reading their arguments, refusing a command line, their
// own remarks to whoever ran them, and the rest of a step that waits for the commander. The
// steps themselves are declared beside the dialogs whose code they run (boards/, maint/,
// archive/).
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace pio {

// The rest of a step that waits for the commander: the front end runs it on the main thread
// once the commander has done everything the step posted, and takes its exit status.
using ConsoleThen = std::function<int()>;

// Arguments arrive in the terminal's UTF-8; the program works in Shift_JIS. False when one
// holds a character Shift_JIS cannot (it would become "?" and change the meaning).
bool SjisArgs(const std::vector<std::string>& utf8, std::vector<std::string>& sjis);

// The exit status of a refused command line, as Debian's tools have it.
constexpr int kUsageStatus = 2;
// A refused command line: ピオ's reason (Shift_JIS, one line, saying what is wrong and what is
// allowed), then the usage line, both to whoever ran the command. Returns kUsageStatus.
int RefuseInput(const std::string& reason_sjis, const std::string& usage);
// The first of `args` that looks like an option ("--…") and is not one of `known`, refused as
// an unknown option (not given another option's reason); 0 when there is none.
int RefuseUnknownOption(const std::vector<std::string>& args, const std::string& usage,
                        const std::vector<std::string>& known = {});
// Removes the first `flag` from `args` wherever it stands; true when there was one.
bool TakeFlag(std::vector<std::string>& args, const std::string& flag);
// The reason for arguments SjisArgs refused.
extern const char* const kUnreadableArgs;

// A command's own remarks that are not the character's (usage lines, UTF-8, ending in "\n"):
// the calling thread's show port routes them to whoever ran the command.
void CommandError(const std::string& utf8_text);

}  // namespace pio
