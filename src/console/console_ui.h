// The console front end's UI: the model, plus printing. The main log goes to stdout in UTF-8
// as it is appended; the debug panes go to stderr one completed line at a time, prefixed by
// the worker's name; message boxes are printed and answered as closed without a choice.
//
// While a command runs, what the character says to it (the main log, message boxes and its
// jobs' status lines, from the main thread and the commander) is also gathered into the
// command's answer.
#pragma once
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/status_port.h"
#include "ui/model.h"

namespace pio {

// What a command said, as it is gathered.
struct CommandReply {
  std::string out;              // Shift_JIS, CR LF as the log has it
  std::string err;              // UTF-8 (usage lines)
  std::vector<unsigned> boxes;  // types of the message boxes shown
};

class ConsoleUi : public ui::UiModel {
 public:
  // `echo_log`: the main log and boxes go to stdout; `print_panes`: the panes go to stderr.
  ConsoleUi(bool echo_log, bool print_panes) : echo_log_(echo_log), print_panes_(print_panes) {}

  void AppendText(ui::Slot slot, int id, const std::string& text) override;
  void SetText(ui::Slot slot, int id, const std::string& text) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  // A message printed as a message box is ("[caption] text").
  void ShowNotice(const std::string& text, const std::string& caption);
  int ShowDialog(const std::string& name) override;
  // A command that caused the failure gets the reason on its standard error; so does the
  // operator of a command run on its own, whose panes are not printed.
  void FailureReasonShown(int id, const std::string& line) override;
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
  // The last completed line of a pane (0 NagatoYuki, 1 TainakaRitsu, 2 IzumiKonata).
  std::string LastPaneLine(int pane);

 private:
  void PaneText(int pane_index, const std::string& text);
  // With print_mu_ held: the reply to add to, or nullptr.
  CommandReply* Gathering();

  const bool echo_log_;
  const bool print_panes_;
  std::mutex print_mu_;
  std::string pane_lines_[3];
  std::string last_pane_lines_[3];
  // With print_mu_ held: stdout, and the main log's unfinished line ended and printed.
  void WriteOut(const std::string& utf8);
  void EndPendingLogLine();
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
  bool Ask(const Notice& question) override;

 private:
  ConsoleUi& ui_;
};

}  // namespace pio
