#include "ui/ui.h"

#include <atomic>

namespace pio::ui {
namespace {

// Used before a front end has set its UI (and by tests that do not look at windows).
class QuietUi : public Ui {
 public:
  bool WindowExists(Slot) override { return false; }
  void ShowWindow(Slot, bool) override {}
  std::string GetText(Slot, int) override { return std::string(); }
  void SetText(Slot, int, const std::string&) override {}
  void AppendText(Slot, int, const std::string&) override {}
  int TextLength(Slot, int) override { return 0; }
  bool IsChecked(Slot, int) override { return false; }
  void SetChecked(Slot, int, bool) override {}
  void EnableControl(Slot, int, bool) override {}
  void SetProgressRange(Slot, int, int, int) override {}
  void SetProgressPos(Slot, int, int) override {}
  void ListClear(Slot, int) override {}
  void ListAdd(Slot, int, const std::string&) override {}
  void ListDelete(Slot, int, int) override {}
  int ListCount(Slot, int) override { return 0; }
  int ListSelection(Slot, int) override { return -1; }
  void ListSetSelection(Slot, int, int) override {}
  void PostMain(unsigned, std::uintptr_t, std::intptr_t) override {}
  std::intptr_t SendMain(unsigned, std::uintptr_t, std::intptr_t) override { return 0; }
  void SetTimer(int, std::uint32_t) override {}
  void KillTimer(int) override {}
  int MessageBox(const std::string&, const std::string&, unsigned) override { return 0; }
  void Beep() override {}
};

QuietUi g_quiet;
std::atomic<Ui*> g_ui{&g_quiet};

}  // namespace

Ui& TheUi() { return *g_ui.load(); }
void SetUi(Ui* ui) { g_ui.store(ui ? ui : &g_quiet); }

}  // namespace pio::ui
