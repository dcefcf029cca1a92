// The window tables against the control ids that the shell, the commander and the patrol use:
// a control that the logic reads or writes must exist in its window with the kind and style
// that the logic relies on (a text written to a missing control vanishes without a trace).
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "ui/control_ids.h"
#include "ui/dialog_layouts.h"
#include "ui/windows.h"

namespace pio {
namespace {

using ui::ControlKind;
using ui::ControlSpec;
using ui::WindowSpec;

// Goes through the controls in table order and returns the first one with the id, or nullptr when
// the window has none.
const ControlSpec* Find(const WindowSpec& w, int id) {
  for (const ControlSpec& c : w.controls)
    if (c.id == id) return &c;
  return nullptr;
}

struct Use {
  // Names the control in failure messages.
  const char* what;
  int id;
  ControlKind kind;
  std::uint32_t style_bits;  // bits the control must carry
};

// For each use, the control must exist, be of the kind given, and carry every listed style bit.
// Extra bits pass, and a zero mask checks only existence and kind.
void ExpectUses(const WindowSpec& w, std::initializer_list<Use> uses) {
  for (const Use& u : uses) {
    const ControlSpec* c = Find(w, u.id);
    // ASSERT leaves only ExpectUses, so one missing control ends the remaining checks of this list
    // without ending the test.
    ASSERT_NE(c, nullptr) << w.caption << ": " << u.what << " " << u.id;
    EXPECT_EQ(c->kind, u.kind) << u.what;
    // Masking with the required bits makes this a subset test: SS_RIGHT asks for that bit alone
    // and ignores any others the control carries.
    EXPECT_EQ(c->style & u.style_bits, u.style_bits) << u.what;
  }
}

// Find returns only the first control with an id, so a second control with the same id would
// escape every check that goes through Find.
TEST(WindowTables, EveryControlIdIsUniqueInItsWindow) {
  for (const WindowSpec* w : {&ui::MainWindowSpec(), &ui::DebugWindowSpec()}) {
    std::set<int> seen;
    // insert returns false in .second for an id already in the set, so each repeat is reported
    // with its window's caption.
    for (const ControlSpec& c : w->controls) EXPECT_TRUE(seen.insert(c.id).second) << w->caption << " " << c.id;
  }
}

TEST(WindowTables, MainWindowHasTheControlsTheLogicUses) {
  using namespace main_ids;
  using namespace ui::style;
  // A view button must carry both bits: a push-like auto radio button.
  constexpr std::uint32_t kRadio = BS_AUTORADIOBUTTON | BS_PUSHLIKE;
  // All three view buttons need kRadio, and the Debug box needs to be an auto check box, since the
  // logic reads its checked state.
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
  // The three panes are the multiline edits the workers write to, and the KILL box is the check
  // box read by VisitLimitLifted.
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
                                        {"post number", kPostNumber, ControlKind::Static, 0},
                                        {"last post number", kLastPostNumber, ControlKind::Static, 0},
                                        {"image mark", kImageMark, ControlKind::Static, 0},
                                    });
}

// The tables name their ids; the numbers themselves are fixed (the Windows program is driven
// by them), so a name given another value must show here, window by window, in creation order.
TEST(WindowTables, EachWindowCreatesItsControlsWithTheFixedIdsInOrder) {
  // A window's table, paired with the ids its controls must have in creation order.
  struct Window {
    const WindowSpec& spec;
    std::vector<int> ids;
  };
  // The numbers are compared as written, and the same number appears in several windows, so ids
  // are unique per window only.
  const Window windows[] = {
      {ui::MainWindowSpec(), {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009,
                              1010, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019}},
      {ui::DebugWindowSpec(), {1026, 1004, 1027, 1019, 1028, 1020, 1010, 1029, 1001, 1018, 1002, 1011, 1003,
                               1030, 1013, 1031, 1009, 1032, 1033, 1034, 1035, 1025, 1014, 1015, 1016, 1036}},
      {ui::ItaDialogSpec(), {1010, 1004, 1011, 1019, 1020, 1021, 1022, 1023, 1024, 1025,
                             1001, 1018, 1003, 1013, 1014, 1002, 1009, 1015, 1016, 1017}},
      {ui::SureDialogSpec(), {1010, 1004, 1011, 1001, 1018, 1003, 1013, 1025, 1014}},
      {ui::OptionDialogSpec(), {1010, 1001, 1009, 1011, 1004, 1003, 1013, 1019, 1025, 1018,
                                1032, 1026, 1006, 1007, 1012, 1014, 1033, 1034, 1035, 1036}},
      {ui::VupDialogSpec(), {1003}},
      {ui::DatDownDialogSpec(), {1026, 1011, 1004, 1001, 1018, 1003, 1027, 1002, 1013, 1028, 1025, 1005,
                                 1029, 1019, 1010, 1014, 1008, 1037, 1015, 1016, 1038, 1039, 1017}},
      {ui::AboutDialogSpec(), {1040, 1013, 1010, 1011, 1003, 1001}},
      {ui::SearchWindowSpec(),
       {1010, 1004, 1011, 1019, 1013, 1020, 1014, 1021, 1015, 1022, 1016, 1023, 1017, 1001, 1003, 1000}},
  };
  // The ids are gathered in table order, so a swap of two controls fails here even when the set of
  // ids stays the same.
  for (const Window& w : windows) {
    std::vector<int> ids;
    for (const ControlSpec& c : w.spec.controls) ids.push_back(c.id);
    EXPECT_EQ(ids, w.ids) << w.spec.caption;
  }
  std::vector<int> menu;
  for (const ui::MenuItemSpec& item : ui::MainMenuSpec()) menu.push_back(item.id);
  // The zeros in the menu are kept in place, so their positions between commands are checked as
  // well.
  EXPECT_EQ(menu, (std::vector<int>{1041, 1042, 0, 1043, 1044, 1045, 1046, 0, 1047, 1050, 0, 1048, 0, 1049}));
}

// A dialog opens centred on the main window and whole on that window's screen; only the About
// window keeps its fixed corner.
TEST(WindowTables, DialogsOpenCentredOnTheirOwnerInsideTheScreen) {
  // A plain dialog 200 wide and 100 high. The rectangles below are (left, top, right, bottom).
  const WindowSpec dialog{"NORMALDLG", "", 0, 0, 200, 100, {}};
  // A work area of 1920 by 1040 from the origin.
  const ui::ScreenRect screen{0, 0, 1920, 1040};
  struct Case {
    const char* name;
    const WindowSpec& spec;
    ui::ScreenRect owner, work;
    int x, y;
  };
  // Centred: the owner's middle (300, 200) less half the dialog (100, 50) gives (200, 150). At the
  // far corner the middle is (1981, 1219), which gives (1881, 1169), held in to (1920 - 200, 1040
  // - 100) = (1720, 940). On the left screen the middle is (-819, 319), giving (-919, 269), which
  // already fits inside -1280..0. A dialog wider than its 150-wide screen keeps its corner at the
  // screen's (0, 0).
  const Case cases[] = {
      {"centred", dialog, {100, 100, 500, 300}, screen, 200, 150},
      {"held in at the right and bottom", dialog, {1800, 1000, 2162, 1438}, screen, 1720, 940},
      {"held in at the left and top", dialog, {-300, -400, 62, 38}, screen, 0, 0},
      {"larger than the screen keeps its corner on it", dialog, {0, 0, 100, 50}, {0, 0, 150, 80}, 0, 0},
      {"a screen left of the first", dialog, {-1000, 100, -638, 538}, {-1280, 0, 0, 1024}, -919, 269},
      {"the About window's fixed corner", ui::AboutDialogSpec(), {100, 100, 500, 300}, screen, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the dialog's size and place setting, the owner and the work area feed the position.
    const ui::ScreenPoint at = ui::DialogPlace(c.spec, c.owner, c.work);
    EXPECT_EQ(at.x, c.x);
    EXPECT_EQ(at.y, c.y);
  }
  // None of these five dialogs may set `place`, so they are all centred like the plain dialog
  // above.
  for (const WindowSpec* spec : {&ui::ItaDialogSpec(), &ui::SureDialogSpec(), &ui::OptionDialogSpec(),
                                 &ui::VupDialogSpec(), &ui::DatDownDialogSpec()})
    EXPECT_FALSE(spec->place) << spec->caption;
}

// Zeros are skipped here, so several of them may appear, while every other id must appear only
// once.
TEST(WindowTables, MenuHoldsEveryCommandOnceAndOnlyTheProfileGreyed) {
  std::set<int> ids;
  for (const ui::MenuItemSpec& item : ui::MainMenuSpec()) {
    if (item.id == 0) continue;
    EXPECT_TRUE(ids.insert(item.id).second) << item.id;
    // kProfile must carry state 3 and every other command state 0.
    EXPECT_EQ(item.state, item.id == menu_ids::kProfile ? 3u : 0u) << item.id;
  }
  // The whole set is compared, so a command that is missing, or one too many, fails even though
  // the loop found no repeat.
  EXPECT_EQ(ids, (std::set<int>{1041, 1042, 1043, 1044, 1045, 1046, 1047, 1048, 1049, 1050}));
}

}  // namespace
}  // namespace pio
