// The helpers' show port on the program's windows: the main log is the main window's log
// console, the panes are the debug window's edits, a visit's progress its labels and bars,
// the lifted time limit its "KILL" box, and the thread in hand the main window's edit.
#pragma once
#include "runtime/show_port.h"

namespace pio {

class UiShow : public ShowPort {
 public:
  void MainLog(const std::string& text) override;
  void PaneLog(int pane, const std::string& text) override;
  bool PaneAtLineStart(int pane) override;

  void ThreadInHand(const std::string& title) override;
  void VisitBegins() override;
  void VisitEnds() override;
  void PostsFrom(int first, int last) override;
  void PostInHand(std::string_view number) override;
  void PostsDone(int next, std::uint32_t elapsed_ms) override;
  void LinkScan(int length) override;
  void LinkAt(int at) override;
  void FetchingFile(bool fetching) override;
  bool VisitLimitLifted() override;

  void Attention() override;
  void AlertRaised(const std::string& headline, const std::string& text, const std::string& page) override;
  void CloseRequested() override;
};

}  // namespace pio
