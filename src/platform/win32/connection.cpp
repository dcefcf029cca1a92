#include <windows.h>
#include <wininet.h>

#include "platform/connection.h"

namespace pio::platform {

bool InternetConnected() {
  ::InternetAttemptConnect(0);  // dials where the system connects on demand; its answer is not needed
  DWORD flags = 0;
  return ::InternetGetConnectedState(&flags, 0) != FALSE;
}

}  // namespace pio::platform
