// Starting a built program as a child process for the tests that run the real binaries.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace pio::test {

// Starts `program` with `args` in the current folder, its stdout going to the file
// `out_path` (or to the descriptor `stdout_fd` when that is 0 or more) and its stderr to
// `err_path`. The process id, or -1.
pid_t SpawnProgram(const std::string& program, const std::vector<std::string>& args, const std::string& out_path,
                   const std::string& err_path, int stdout_fd = -1);

// Waits up to 60 s for the child to end: its exit status, 128 + the signal that ended it, or -1
// when it did not end in time (it is killed then).
int WaitForExit(pid_t pid);

}  // namespace pio::test
