#include "runtime/show_port.h"

namespace pio {

ShowPort& Shown() {
  static ShowPort quiet;
  ShowPort* port = ShowPortScope::Current();
  return port ? *port : quiet;
}

}  // namespace pio
