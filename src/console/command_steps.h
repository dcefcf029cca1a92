// The dialog steps of the console commands (main thread), one file per group.
#pragma once
#include <ctime>
#include <string>

#include "command_host.h"

namespace pio {

// Prints "usage: ..." to whoever ran the command; returns 1.
int UsageError(const char* usage);

// list_commands.cpp
int ListStep(CommandContext& ctx);
int RemoveStep(CommandContext& ctx);
// options_command.cpp
int OptionsStep(CommandContext& ctx);
// archive_command.cpp
int ArchiveStep(CommandContext& ctx);
// status_command.cpp
int StatusStep(CommandContext& ctx);
int AboutStep(CommandContext& ctx);
// The resident's start, for `pio status`.
void SetResidentSince(std::time_t since);

}  // namespace pio
