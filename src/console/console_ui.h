// The console front end's UI: the model, plus printing. The main log goes to stdout in UTF-8
// as it is appended; the debug panes go to stderr one completed line at a time, prefixed by
// the worker's name; message boxes are printed and answered as closed without a choice.
#pragma once
#include <mutex>
#include <string>

#include "ui/model.h"

namespace pio {

class ConsoleUi : public ui::UiModel {
 public:
  void AppendText(ui::Slot slot, int id, const std::string& text) override;
  void SetText(ui::Slot slot, int id, const std::string& text) override;
  int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
  int ShowDialog(const std::string& name) override;
  // Prints what is left of unfinished pane lines and ends the log's last line.
  void Flush();

 private:
  void PaneText(int pane_index, const std::string& text);

  std::mutex print_mu_;
  std::string pane_lines_[3];
  bool log_open_line_ = false;
};

}  // namespace pio
