// Starting another program (the self-update hands over to the next executable this way).
#pragma once
#include <string>

namespace pio::platform {

// Starts the executable at `path` (a store path, relative to the current directory or
// absolute) with no arguments, in the current directory, and does not wait for it.
// False when it could not be started.
bool StartProgram(const std::string& path);

}  // namespace pio::platform
