// The helpers' show port on the windows: each thing a visit shows lands on the control the
// windows have for it, with the value they always showed.
#include "app/ui_show.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/messages.h"
#include "support/recording_ui.h"
#include "ui/control_ids.h"

namespace pio::test {
namespace {

using ui::Slot;

// What a bar or a label of a window was given.
struct Given {
  // Every text the control was given, in order, as the recorder's History returns it; empty when
  // the case expects no text at all.
  std::vector<std::string> texts;
  // Every position set on the bar, in order, so a repeated value such as the two zeros in the link
  // scan counts twice.
  std::vector<int> positions;
  // The bar's range as (low, high); a case that leaves it {} expects (0, 0) from the recorder.
  std::pair<int, int> range;
};

// Each case runs its calls on a fresh port and then checks one control of one window. For example,
// PostsDone(5, 2399) sets the job bar to 5 and the timer bar to 23, which is 2399 cut down to
// whole hundreds (2399 / 100 = 23).
TEST(UiShow, AVisitsProgressLandsOnItsControls) {
  struct Case {
    const char* name;
    // One call or a short run of calls on the port; the run's order is what the texts and
    // positions list.
    std::function<void(ShowPort&)> show;
    // Which window the control is read from; the current thread sits on the main window and every
    // other case on the debug window.
    Slot slot;
    int id;
    Given given;
  } cases[] = {
      {"visit begins: post number",
       [](ShowPort& p) { p.VisitBegins(); },
       Slot::Show,
       debug_ids::kPostNumber,
       {{"-"}, {}, {}}},
      {"visit begins: last post",
       [](ShowPort& p) { p.VisitBegins(); },
       Slot::Show,
       debug_ids::kLastPostNumber,
       {{"-"}, {}, {}}},
      {"visit begins: job bar", [](ShowPort& p) { p.VisitBegins(); }, Slot::Show, debug_ids::kJobBar, {{}, {0}, {}}},
      {"visit ends: job bar", [](ShowPort& p) { p.VisitEnds(); }, Slot::Show, debug_ids::kJobBar, {{}, {0}, {}}},
      {"visit ends: timer bar", [](ShowPort& p) { p.VisitEnds(); }, Slot::Show, debug_ids::kTimerBar, {{}, {0}, {}}},
      {"posts from: job bar",
       [](ShowPort& p) { p.PostsFrom(4, 9); },
       Slot::Show,
       debug_ids::kJobBar,
       {{}, {0}, {4, 9}}},
      {"posts from: timer bar",
       [](ShowPort& p) { p.PostsFrom(4, 9); },
       Slot::Show,
       debug_ids::kTimerBar,
       {{}, {0}, {}}},
      {"posts from: last post",
       [](ShowPort& p) { p.PostsFrom(4, 9); },
       Slot::Show,
       debug_ids::kLastPostNumber,
       {{"9"}, {}, {}}},
      {"post in hand", [](ShowPort& p) { p.PostInHand("12"); }, Slot::Show, debug_ids::kPostNumber, {{"12"}, {}, {}}},
      {"posts done: job bar", [](ShowPort& p) { p.PostsDone(5, 2399); }, Slot::Show, debug_ids::kJobBar, {{}, {5}, {}}},
      {"posts done: tenths of a second",
       [](ShowPort& p) { p.PostsDone(5, 2399); },
       Slot::Show,
       debug_ids::kTimerBar,
       {{}, {23}, {}}},
      {"link scan",
       [](ShowPort& p) {
         // LinkScan(300) sets the range to (0, 300) and the position to 0, and the two LinkAt
         // calls add 57 and 0, which gives {0, 57, 0}.
         p.LinkScan(300);
         p.LinkAt(57);
         p.LinkAt(0);
       },
       Slot::Show,
       debug_ids::kLinkBar,
       {{}, {0, 57, 0}, {0, 300}}},
      {"a file fetched",
       [](ShowPort& p) {
         // Starting a fetch shows "Img" and ending it clears the mark to "", so a single fetch
         // leaves both texts behind.
         p.FetchingFile(true);
         p.FetchingFile(false);
       },
       Slot::Show,
       debug_ids::kImageMark,
       {{"Img", ""}, {}, {}}},
      {"thread in hand",
       [](ShowPort& p) {
         // The second call shows "-" as a text of its own, after the title, rather than leaving
         // the title in place.
         p.ThreadInHand("スレ");
         p.ThreadInHand("-");
       },
       Slot::Main,
       main_ids::kCurrentThread,
       {{"スレ", "-"}, {}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder and port for each case, so History, Positions and Range hold only what this
    // case's calls set.
    RecordingUi ui;
    UiShow port;
    c.show(port);
    // All three checks run for every case, so a call that touches a bar it should leave alone
    // still fails the case.
    EXPECT_EQ(ui.History(c.slot, c.id), c.given.texts);
    EXPECT_EQ(ui.Positions(c.slot, c.id), c.given.positions);
    EXPECT_EQ(ui.Range(c.slot, c.id), c.given.range);
  }
}

// The kill box is read anew on each query, and a close request goes to the main window as a posted
// message.
TEST(UiShow, TheKillBoxLiftsTheLimitAndACloseIsPosted) {
  RecordingUi ui;
  UiShow port;
  EXPECT_FALSE(port.VisitLimitLifted());
  // Checking the box lifts the limit and unchecking it restores the limit, so the port keeps no
  // copy of the box's state.
  ui.SetChecked(Slot::Show, debug_ids::kKill, true);
  EXPECT_TRUE(port.VisitLimitLifted());
  ui.SetChecked(Slot::Show, debug_ids::kKill, false);
  EXPECT_FALSE(port.VisitLimitLifted());
  // Nothing is posted before CloseRequested, so the single WM_CLOSE_MSG below can only have come
  // from that call.
  EXPECT_TRUE(ui.MainMessages().empty());
  port.CloseRequested();
  EXPECT_EQ(ui.MainMessages(), std::vector<unsigned>{WM_CLOSE_MSG});
}

}  // namespace
}  // namespace pio::test
