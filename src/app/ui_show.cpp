/*
 * Implements the show port by writing to controls of the main window (Slot::Main) and the debug
 * window (Slot::Show) through the calling thread's Ui. Log text goes to the main log or to one
 * pane's edit, and an edit is emptied once it passes its size limit. A visit's progress runs
 * VisitBegins, then PostsFrom, then PostInHand and PostsDone for each post, then VisitEnds; these
 * set the post-number labels and the job, timer and link bars. CloseRequested posts the close
 * message to the main window rather than sending it.
 */
#include "app/ui_show.h"

#include "runtime/log.h"
#include "runtime/messages.h"
#include "store/text.h"
#include "ui/control_ids.h"
#include "ui/ui.h"

namespace pio {

using ui::Slot;
using ui::TheUi;

namespace {

// Maps a pane number to its debug edit. Any other pane gives 0, which PaneLog treats as nowhere to
// write.
int PaneControl(int pane) {
  switch (pane) {
    case PANE_NAGATOYUKI: return debug_ids::kYukiPane;
    case PANE_TAINAKARITSU: return debug_ids::kRitsuPane;
    case PANE_IZUMIKONATA: return debug_ids::kKonataPane;
    default: return 0;
  }
}

// The timer bar counts tenths of a second.
constexpr std::uint32_t kTimerStepMs = 100;

}  // namespace

void UiShow::MainLog(const std::string& text) {
  ui::Ui& u = TheUi();
  // Past kMainLogLimit the whole log is emptied before the new text is appended, so the console
  // cannot grow without bound.
  if (u.TextLength(Slot::Main, main_ids::kLog) > kMainLogLimit) u.SetText(Slot::Main, main_ids::kLog, "");
  u.AppendText(Slot::Main, main_ids::kLog, text);
}

void UiShow::PaneLog(int pane, const std::string& text) {
  const int id = PaneControl(pane);
  if (id == 0) return;
  ui::Ui& u = TheUi();
  // An overfull pane is emptied and restarted with kPaneResetLine, so the reader sees that earlier
  // lines were dropped.
  if (u.TextLength(Slot::Show, id) > kPaneLimit) {
    u.SetText(Slot::Show, id, "");
    u.AppendText(Slot::Show, id, kPaneResetLine);
  }
  u.AppendText(Slot::Show, id, text);
}

bool UiShow::PaneAtLineStart(int pane) {
  const std::string shown = TheUi().GetText(Slot::Show, PaneControl(pane));
  // An empty pane counts as being at a line start, so the first text written to it begins a line.
  return shown.empty() || shown.back() == '\n';
}

void UiShow::ThreadInHand(const std::string& title) { TheUi().SetText(Slot::Main, main_ids::kCurrentThread, title); }

void UiShow::VisitBegins() {
  ui::Ui& u = TheUi();
  // Both post-number labels show "-" until PostsFrom and PostInHand fill them.
  u.SetText(Slot::Show, debug_ids::kPostNumber, "-");
  u.SetText(Slot::Show, debug_ids::kLastPostNumber, "-");
  u.SetProgressPos(Slot::Show, debug_ids::kJobBar, 0);
}

void UiShow::VisitEnds() {
  ui::Ui& u = TheUi();
  u.SetProgressPos(Slot::Show, debug_ids::kTimerBar, 0);
  u.SetProgressPos(Slot::Show, debug_ids::kJobBar, 0);
}

void UiShow::PostsFrom(int first, int last) {
  ui::Ui& u = TheUi();
  // The job bar spans the batch's post numbers. The timer bar restarts for each batch.
  u.SetProgressRange(Slot::Show, debug_ids::kJobBar, first, last);
  u.SetProgressPos(Slot::Show, debug_ids::kJobBar, 0);
  u.SetProgressPos(Slot::Show, debug_ids::kTimerBar, 0);
  u.SetText(Slot::Show, debug_ids::kLastPostNumber, NumberText(last));
}

void UiShow::PostInHand(std::string_view number) {
  TheUi().SetText(Slot::Show, debug_ids::kPostNumber, std::string(number));
}

void UiShow::PostsDone(int next, std::uint32_t elapsed_ms) {
  ui::Ui& u = TheUi();
  u.SetProgressPos(Slot::Show, debug_ids::kJobBar, next);
  // For example, 2350 ms elapsed gives position 23; the integer division drops the remaining 50
  // ms.
  u.SetProgressPos(Slot::Show, debug_ids::kTimerBar, static_cast<int>(elapsed_ms / kTimerStepMs));
}

void UiShow::LinkScan(int length) {
  ui::Ui& u = TheUi();
  u.SetProgressRange(Slot::Show, debug_ids::kLinkBar, 0, length);
  u.SetProgressPos(Slot::Show, debug_ids::kLinkBar, 0);
}

void UiShow::LinkAt(int at) { TheUi().SetProgressPos(Slot::Show, debug_ids::kLinkBar, at); }

void UiShow::FetchingFile(bool fetching) {
  // An empty text clears the mark once the fetch ends.
  TheUi().SetText(Slot::Show, debug_ids::kImageMark, fetching ? "Img" : std::string());
}

// A checked "KILL" box lifts the visit's time limit.
bool UiShow::VisitLimitLifted() { return TheUi().IsChecked(Slot::Show, debug_ids::kKill); }

void UiShow::Attention() { TheUi().Beep(); }

void UiShow::AlertRaised(const std::string& headline, const std::string& text, const std::string& page) {
  TheUi().ShowBalloon(headline, text, page);
}

// Posted, not sent: the close path waits for the patrol's worker to leave its loop.
void UiShow::CloseRequested() { TheUi().PostMain(WM_CLOSE_MSG, 0, 0); }

}  // namespace pio
