// The system's view of the internet connection, asked once at start-up.
#pragma once

namespace pio::platform {

// Tries to bring a connection up where the system dials on demand, then reports whether one
// exists. Start-up goes on only when this is true.
bool InternetConnected();

}  // namespace pio::platform
