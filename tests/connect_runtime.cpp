// Every test program wires its main thread as the front ends do at start, so what the store
// logs or announces reaches the main log and the commander's queue, and a stop request or a
// download's size reaches the transfers and the commander; what the helpers show goes to the
// windows of the thread's UI. The UI is left to the test's doubles (the runtime stand-in's, a
// fixture's model); a fixture that needs a clock or a stop request of its own builds
// test::TestServices on top.
#include "app/ui_show.h"
#include "app/wiring.h"

namespace {

struct MainThreadServices {
  pio::UiShow show;
  pio::Services services{nullptr, &show};
  pio::ShowPortScope show_in{&show};
  pio::StorePortScope store_in{services.wiring().store};
  pio::platform::TransferHooksScope transfer_in{services.wiring().transfer};
  pio::StopFlagScope stop_in{services.wiring().stop};
};

// Made before main(), on the thread that runs the tests.
MainThreadServices g_main_thread_services;

}  // namespace
