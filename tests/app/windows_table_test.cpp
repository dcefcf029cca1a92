// The window tables against the control ids that the shell, the commander and the patrol use:
// a control that the logic reads or writes must exist in its window with the kind and style
// that the logic relies on (a text written to a missing control vanishes without a trace).
#include <gtest/gtest.h>

#include <set>

#include "ui/control_ids.h"
#include "ui/windows.h"

namespace pio {
namespace {

using ui::ControlKind;
using ui::ControlSpec;
using ui::WindowSpec;

const ControlSpec* Find(const WindowSpec& w, int id) {
  for (const ControlSpec& c : w.controls)
    if (c.id == id) return &c;
  return nullptr;
}

struct Use {
  const char* what;
  int id;
  ControlKind kind;
  std::uint32_t style_bits;  // bits the control must carry
};

void ExpectUses(const WindowSpec& w, std::initializer_list<Use> uses) {
  for (const Use& u : uses) {
    const ControlSpec* c = Find(w, u.id);
    ASSERT_NE(c, nullptr) << w.caption << ": " << u.what << " " << u.id;
    EXPECT_EQ(c->kind, u.kind) << u.what;
    EXPECT_EQ(c->style & u.style_bits, u.style_bits) << u.what;
  }
}

TEST(WindowTables, EveryControlIdIsUniqueInItsWindow) {
  for (const WindowSpec* w : {&ui::MainWindowSpec(), &ui::DebugWindowSpec()}) {
    std::set<int> seen;
    for (const ControlSpec& c : w->controls) EXPECT_TRUE(seen.insert(c.id).second) << w->caption << " " << c.id;
  }
}

TEST(WindowTables, MainWindowHasTheControlsTheLogicUses) {
  using namespace main_ids;
  using namespace ui::style;
  constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON | BS_PUSHLIKE;
  ExpectUses(ui::MainWindowSpec(), {
                                       {"list", kList, ControlKind::ListBox, LBS_NOTIFY},
                                       {"log", kLog, ControlKind::Edit, ES_MULTILINE},
                                       {"boards view", kBoards, ControlKind::Button, kRadio},
                                       {"threads view", kThreads, ControlKind::Button, kRadio},
                                       {"cache view", kCache, ControlKind::Button, kRadio},
                                       {"Debug box", kDebug, ControlKind::Button, BS_AUTOCHECKBOX},
                                       {"total label", kTotalLabel, ControlKind::Static, SS_RIGHT},
                                       {"total", kTotal, ControlKind::Static, SS_RIGHT},
                                       {"hours", kHours, ControlKind::Static, SS_RIGHT},
                                       {"count", kCount, ControlKind::Static, 0},
                                       {"current thread", kCurrentThread, ControlKind::Edit, ES_READONLY},
                                       {"register board", kRegisterBoard, ControlKind::Button, 0},
                                       {"register thread", kRegisterThread, ControlKind::Button, 0},
                                       {"delete", kDelete, ControlKind::Button, 0},
                                       {"options", kOptions, ControlKind::Button, 0},
                                       {"save folder", kSaveFolder, ControlKind::Button, 0},
                                   });
}

TEST(WindowTables, DebugWindowHasTheControlsTheLogicUses) {
  using namespace debug_ids;
  using namespace ui::style;
  ExpectUses(ui::DebugWindowSpec(), {
                                        {"NagatoYuki pane", kYukiPane, ControlKind::Edit, ES_MULTILINE},
                                        {"TainakaRitsu pane", kRitsuPane, ControlKind::Edit, ES_MULTILINE},
                                        {"IzumiKonata pane", kKonataPane, ControlKind::Edit, ES_MULTILINE},
                                        {"Ritsu box", kRitsu, ControlKind::Button, BS_AUTOCHECKBOX},
                                        {"Konata box", kKonata, ControlKind::Button, BS_AUTOCHECKBOX},
                                        {"KILL box", kKill, ControlKind::Button, BS_AUTOCHECKBOX},
                                        {"Ritsu button", kRitsuButton, ControlKind::Button, 0},
                                        {"Konata button", kKonataButton, ControlKind::Button, 0},
                                        {"test button", kTestButton, ControlKind::Button, WS_DISABLED},
                                        {"job bar", kJobBar, ControlKind::ProgressBar, 0},
                                        {"backlog bar", kBacklogBar, ControlKind::ProgressBar, PBS_VERTICAL},
                                        {"link bar", kLinkBar, ControlKind::ProgressBar, 0},
                                        {"timer bar", kTimerBar, ControlKind::ProgressBar, 0},
                                        {"circle bar", kCircleBar, ControlKind::ProgressBar, 0},
                                        {"tracked count", kTrackedCount, ControlKind::Static, SS_RIGHT},
                                        // written by the patrol: post numbers and the image mark
                                        {"post number", 1010, ControlKind::Static, 0},
                                        {"last post number", 1003, ControlKind::Static, 0},
                                        {"image mark", 1013, ControlKind::Static, 0},
                                    });
}

TEST(WindowTables, MenuHoldsEveryCommandOnceAndOnlyTheProfileGreyed) {
  std::set<int> ids;
  for (const ui::MenuItemSpec& item : ui::MainMenuSpec()) {
    if (item.id == 0) continue;
    EXPECT_TRUE(ids.insert(item.id).second) << item.id;
    EXPECT_EQ(item.state, item.id == 1042 ? 3u : 0u) << item.id;
  }
  EXPECT_EQ(ids, (std::set<int>{1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048, 1049}));
}

}  // namespace
}  // namespace pio
