// Starting another program (the self-update hands over to the next executable this way).
#pragma once
#include <string>

namespace pio::platform {

// Starts the executable at `path` (a store path, relative to the current directory or
// absolute) with no arguments, in the current directory, and does not wait for it.
// False when it could not be started.
bool StartProgram(const std::string& path);

}  // namespace pio::platform

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace pio::platform {

// What came of a command run by RunCommand.
struct CommandRun {
  bool started = false;
  bool timed_out = false;  // killed at its deadline
  int exit_status = -1;    // the status it exited with; -1 when it was killed or never ran
  std::string output;      // its standard output and error together, cut at the bound
  std::string failure;     // why it could not be started
};

// Runs `argv` (argv[0] looked up on PATH, no shell) with `env` added to the environment
// (names and values as given, UTF-8 on POSIX), standard input empty. Waits until it ends, at
// most `deadline_ms` of real time, then kills it and its children; keeps at most `max_output`
// bytes of what it writes and discards the rest. Blocks the caller for that long.
CommandRun RunCommand(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
                      std::uint32_t deadline_ms, std::size_t max_output);

}  // namespace pio::platform
