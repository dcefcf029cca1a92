#include "platform/connection.h"

namespace pio::platform {

// A server has no dial-up state to ask; the fetches report their own failures.
bool InternetConnected() { return true; }

}  // namespace pio::platform
