// The dialog steps of the console commands (main thread), one file per group.
#pragma once
#include <ctime>
#include <string>

#include "command_host.h"

namespace pio {

// A command that takes nothing after its name was given something: ピオ says so, then the
// usage line; returns 1.
int RefuseExtraArgs(const char* usage);
// In a `finish`: the command failed, and `sjis` (ピオ's words, CR LF ends) says why on its
// standard error.
void ReplyFailure(CommandContext& ctx, const std::string& sjis);
// The reason for a list view other than boards, threads or cache.
extern const char* const kUnknownView;

// board_commands.cpp
int AddBoardStep(CommandContext& ctx);
int AddThreadStep(CommandContext& ctx);
int ReloadBoardsStep(CommandContext& ctx);
// list_commands.cpp
int ListStep(CommandContext& ctx);
int RemoveStep(CommandContext& ctx);
// options_command.cpp
int OptionsStep(CommandContext& ctx);
// Its usage line, for the command table too (one place to name a new option).
extern const char* const kOptionsUsage;
// archive_command.cpp
int ArchiveStep(CommandContext& ctx);
// search_command.cpp
int SearchStep(CommandContext& ctx);
// status_command.cpp
int StatusStep(CommandContext& ctx);
int AboutStep(CommandContext& ctx);
int AlertsStep(CommandContext& ctx);
// The resident's start, for `pio status`.
void SetResidentSince(std::time_t since);
// The resident's answer to `pio status` (Shift_JIS, CR LF), from any thread: it reads only what
// the helpers publish, so it answers while the start-up or another command is under way.
std::string ResidentStatusText(ConsoleUi& ui);

}  // namespace pio
