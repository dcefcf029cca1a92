// The console front end's UI: of the window port, the main window's message loop and timers,
// the check boxes the shell reads back, and message boxes, printed and answered as closed
// without a choice; and the helpers' show port, printed. The main log goes to stdout in UTF-8
// as it is appended; the panes go to stderr one completed line at a time, prefixed by the
// helper's name.
//
// While a command runs, what the character says to it (the main log, message boxes and its
// jobs' status lines, from the main thread and the commander) is also gathered into the
// command's answer.
#pragma once
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "runtime/show_port.h"
#include "runtime/status_port.h"
#include "ui/message_loop.h"
#include "ui/ui.h"

namespace pio {

// What a command said, as it is gathered.
struct CommandReply {
  std::string out;  // Shift_JIS, CR LF as the log has it
  std::string err;  // UTF-8 (usage lines, failures' reasons)
};

class ConsoleUi : public ui::LoopUi, public ShowPort {
 public:
  // `echo_log`: the main log and boxes go to stdout; `print_panes`: the panes go to stderr.
  // The thread that constructs it runs the main window's loop.
  ConsoleUi(bool echo_log, bool print_panes) : echo_log_(echo_log), print_panes_(print_panes) {}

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
  bool PaneAtLineStart(int pane) override;
  // A command that caused the failure gets the reason on its standard error; so does the
  // operator of a command run on its own, whose panes are not printed.
  void FailureReasonShown(int pane, const std::string& line) override;
  void CloseRequested() override;

  // A message printed as a message box is ("[caption] text").
  void ShowNotice(const std::string& text, const std::string& caption);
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
  };
  // With print_mu_ held.
  void PaneText(int index, const std::string& text);
  CommandReply* Gathering();
  void WriteOut(const std::string& utf8);
  void EndPendingLogLine();

  const bool echo_log_;
  const bool print_panes_;
  std::mutex print_mu_;
  bool debug_window_ = false;                   // the helpers' panes are open
  std::set<std::pair<ui::Slot, int>> checked_;  // the check boxes that are on
  Pane panes_[3];
  std::string log_pending_;     // the main log's line so far (UTF-8), not yet printed
  std::thread::id log_writer_;  // the thread that wrote it
  CommandReply* reply_ = nullptr;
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
