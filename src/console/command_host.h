// Runs one console command inside a running program: the resident (the command came over
// the channel) or a one-shot run of `pio CMD` (no resident holds the folder). Either way the
// command's dialog step runs on the main thread, as the Windows dialog or menu item would,
// and its share of work runs on the commander through its messages, in order.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "command_channel.h"
#include "console_ui.h"
#include "runtime/command_args.h"

namespace pio {

// Main-window messages of the console front end only.
constexpr unsigned AM_CONSOLE_COMMAND = 0x8030;  // wParam: CommandContext*
constexpr unsigned AM_CONSOLE_FENCE = 0x8031;    // does nothing: everything posted before is done

struct CommandContext {
  std::vector<std::string> args;  // UTF-8, after the command's name
  ConsoleUi& ui;
  CommandReply& reply;
  bool resident;  // run by a resident (else by a one-shot run)
  int status = 0;
  // Set by a step that waits for the commander: the rest of the step, run on the main thread
  // once the commander has done what was posted; it may set `then` again.
  ConsoleThen then;
  // Runs on the caller's thread once the step and all it queued are done; may change
  // `status` and add to `reply.out` (Shift_JIS).
  std::function<void()> finish;

  // Queues `fn` on the commander, after what the step has posted so far. False when no
  // commander runs.
  bool OnCommander(std::function<void()> fn);
  // The same under the commander's message `msg`, which writes its own lines around `fn` as it
  // does for the window's button or menu item.
  bool OnCommander(unsigned msg, std::function<void()> fn);
};

struct Command {
  const char* name;
  const char* usage;    // "pio NAME ARGS", one line
  const char* summary;  // what it does, one line
  // A one-shot run loads the settings, NG list and tracked list and starts the commander.
  bool needs_store;
  // The dialog step, on the main thread; returns the exit status.
  int (*step)(CommandContext& ctx);
};

// Every command, in the order `pio --help` lists them.
const std::vector<Command>& Commands();
const Command* FindCommand(const std::string& name);

// On a thread that is neither the main thread nor the commander, while the main loop runs.
CommandAnswer RunCommand(ConsoleUi& ui, const Command& command, const std::vector<std::string>& args, bool resident);

// The answer of a command that only reads what the helpers publish (`pio status`), given on
// the asking client's thread at once, even while the start-up or another command runs; none
// for every other command line.
std::optional<CommandAnswer> AnswerAtOnce(ConsoleUi& ui, const std::vector<std::string>& args);

// The main window's handler in the console: AM_CONSOLE_* here, the rest to the shell.
std::intptr_t HandleConsoleMessage(unsigned msg, std::uintptr_t wparam, std::intptr_t lparam);

}  // namespace pio
