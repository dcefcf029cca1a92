#include "ui/ui.h"

#include <atomic>

namespace pio::ui {
namespace {

// Used before a front end has set its UI (and by tests that do not look at windows).
QuietUi g_quiet;
std::atomic<Ui*> g_ui{&g_quiet};

}  // namespace

Ui& TheUi() { return *g_ui.load(); }
void SetUi(Ui* ui) { g_ui.store(ui ? ui : &g_quiet); }

}  // namespace pio::ui
