#include "support/test_services.h"

namespace pio::test {

// Builds the services from the thread's current UI and show port, then installs their wiring.
TestServices::TestServices(platform::ClockSource* clock)
    : services_(ui::UiScope::Current(), ShowPortScope::Current(), clock), scope_(services_.wiring()) {}

}  // namespace pio::test
