// The console front end's UI: of the window port, the main window's message loop and timers,
// the check boxes the shell reads back, and message boxes, printed and answered as closed
// without a choice; and the helpers' show port, printed. The main log goes to stdout in UTF-8
// as it is appended; the panes go to stderr one completed line at a time, prefixed by the
// helper's name, each line only when its rank is shown. Under systemd (JOURNAL_STREAM set)
// every line starts with its priority ("<3>"), so the journal files it by rank. On a terminal
// a visit or a download that lasts shows one progress line, redrawn in place under the log.
//
// While a command runs, what the character says to it (the main log, message boxes and its
// jobs' status lines, from the main thread and the commander) is also gathered into the
// command's answer.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "runtime/show_port.h"
#include "runtime/status_port.h"
#include "runtime/visit_progress.h"
#include "ui/message_loop.h"
#include "ui/ui.h"

namespace pio {

// What a command said, as it is gathered.
struct CommandReply {
  std::string out;  // Shift_JIS, CR LF as the log has it
  std::string err;  // UTF-8 (usage lines, failures' reasons)
  // UTF-8 printed after `out` as it is: text that Shift_JIS cannot hold (search hits).
  std::string out_utf8;
};

class ConsoleUi : public ui::LoopUi, public ShowPort {
 public:
  // `echo_log`: the main log and boxes go to stdout; the panes' lines ranked up to
  // `panes_up_to` go to stderr (0: none). The thread that constructs it runs the main window's
  // loop.
  ConsoleUi(bool echo_log, int panes_up_to);

  // ui::Ui
  bool WindowExists(ui::Slot slot) override;
  bool IsChecked(ui::Slot slot, int id) override;
  void SetChecked(ui::Slot slot, int id, bool checked) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  void CreateDebugWindow() override;
  void DestroyMainWindow() override;
  int ShowDialog(const std::string& name) override;

  // ShowPort
  void MainLog(const std::string& text) override;
  void PaneLog(int pane, const std::string& text) override;
  void PaneLogAt(int pane, const std::string& text, LineWeight weight) override;
  bool PaneAtLineStart(int pane) override;
  // A command that caused the failure gets the reason on its standard error; so does the
  // operator of a command run on its own, whose panes are not printed.
  void FailureReasonShown(int pane, const std::string& line) override;
  void CloseRequested() override;
  // The answered command's standard error.
  void CommandRemark(const std::string& utf8) override { Error(utf8); }
  // Where a visit and the downloads are, for the progress line and `pio status`.
  void ThreadInHand(const std::string& title) override { progress_.ThreadInHand(title); }
  void VisitBegins() override { progress_.VisitBegins(); }
  void VisitEnds() override { progress_.VisitEnds(); }
  void PostsFrom(int first, int last) override { progress_.PostsFrom(first, last); }
  void PostsDone(int next, std::uint32_t) override { progress_.PostsDone(next); }
  void FetchingFile(bool fetching) override {
    if (fetching) progress_.FileBegins();
  }
  void LinkedFilesAhead(int count) override { progress_.FilesAhead(count); }
  void Downloading(std::uint64_t so_far, bool ended) override { progress_.Downloading(so_far, ended); }
  void JobProgress(const std::string& name, int done, int total) override { progress_.JobProgress(name, done, total); }
  void JobEnds() override { progress_.JobEnds(); }
  ProgressSnapshot Progress() const { return progress_.Snapshot(); }

  // From now on the progress line is drawn on stdout (a terminal) by ProgressTick; when the
  // output is a terminal and not the journal's, as `WantsProgressLine` says.
  void DrawProgressLine() { draw_progress_ = true; }
  static bool WantsProgressLine();
  // Clears the progress line and draws it no more (before a command's answer is printed).
  void EndProgressLine();
  // Draws, redraws or clears the progress line as the visit and the downloads stand now.
  void ProgressTick();

  // A message printed as a message box is ("[caption] text").
  void ShowNotice(const std::string& text, const std::string& caption, LineWeight weight = LineWeight::Notice);
  // Prints what is left of unfinished pane lines and ends the log's last line.
  void Flush();

  // From now until EndReply, what the answering threads say goes into `reply` too.
  void BeginReply(CommandReply* reply);
  void EndReply();
  // The calling thread (the main thread, the commander) answers commands.
  static void MarkAnsweringThread();
  // Adds to the reply's `out` when the calling thread answers a command now.
  void Reply(const std::string& sjis);
  // Usage lines: the reply's `err` when the calling thread answers a command, else stderr.
  void Error(const std::string& utf8);

 private:
  struct Pane {
    std::string line;        // the line so far, not yet printed
    std::size_t length = 0;  // what the debug window's edit would hold, for its reset
    bool at_line_start = true;
    LineWeight weight = LineWeight::Bookkeeping;  // of the line so far
  };
  // With print_mu_ held.
  void PaneText(int index, const std::string& text, LineWeight weight);
  void PrintPaneLine(int index, const std::string& line, LineWeight weight);
  // Each line of `utf8` with its priority when the journal reads it.
  std::string Ranked(const std::string& utf8, LineWeight weight) const;
  void ClearProgressLine();
  CommandReply* Gathering();
  void WriteOut(const std::string& utf8);
  void EndPendingLogLine();

  const bool echo_log_;
  const int panes_up_to_;
  const bool journal_;  // the journal reads the output
  std::atomic<bool> draw_progress_{false};
  bool progress_shown_ = false;  // the progress line stands on the terminal
  ProgressBoard progress_;
  std::mutex print_mu_;
  bool debug_window_ = false;                   // the helpers' panes are open
  std::set<std::pair<ui::Slot, int>> checked_;  // the check boxes that are on
  Pane panes_[3];
  std::string log_pending_;     // the main log's line so far (UTF-8), not yet printed
  std::thread::id log_writer_;  // the thread that wrote it
  CommandReply* reply_ = nullptr;
};

// Redraws the UI's progress line a few times a second on a thread of its own while it lives,
// so the line moves while the main thread is busy too (the catalogue's build, an archive
// operation run on its own).
class ProgressTicker {
 public:
  explicit ProgressTicker(ConsoleUi& ui);
  ~ProgressTicker();
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;

 private:
  std::mutex mu_;
  std::condition_variable wake_;
  bool ticking_ = true;  // with mu_ held
  std::thread thread_;
};

// The status port on the console: a job's status lines and messages are the answer of the
// command that runs it; a question is answered as its message box would be.
class ConsoleStatus : public StatusPort {
 public:
  explicit ConsoleStatus(ConsoleUi& ui) : ui_(ui) {}
  void Status(const std::string& line) override;
  void Tell(const Notice& notice) override;
  // Declined, as a closed box is; a question an option answers is a refusal that names it.
  bool Ask(const Notice& question) override;
  // A refusal's notice on the command's standard error (nothing for an empty one).
  void Refuse(const Notice& notice);

 private:
  ConsoleUi& ui_;
};

}  // namespace pio
