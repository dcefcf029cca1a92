#include "console_ui.h"

#include <cstdio>

#include "platform/encoding.h"
#include "store/upgrade.h"
#include "ui/control_ids.h"

namespace pio {
namespace {

const char* const kPaneNames[3] = {"NagatoYuki", "TainakaRitsu", "IzumiKonata"};

thread_local bool t_answering = false;

int PaneIndex(int id) {
  switch (id) {
    case debug_ids::kYukiPane: return 0;
    case debug_ids::kRitsuPane: return 1;
    case debug_ids::kKonataPane: return 2;
    default: return -1;
  }
}

std::string WithoutCr(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

}  // namespace

CommandReply* ConsoleUi::Gathering() { return t_answering ? reply_ : nullptr; }

void ConsoleUi::WriteOut(const std::string& utf8) {
  // A closed stdout (`pio | head`) fails the write; the program carries on.
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void ConsoleUi::EndPendingLogLine() {
  if (log_pending_.empty()) return;
  WriteOut(log_pending_ + "\n");
  log_pending_.clear();
}

void ConsoleUi::AppendText(ui::Slot slot, int id, const std::string& text) {
  if (!WindowExists(slot)) return;
  UiModel::AppendText(slot, id, text);
  if (slot == ui::Slot::Main && id == main_ids::kLog) {
    std::lock_guard<std::mutex> lock(print_mu_);
    if (CommandReply* r = Gathering()) r->out += text;
    if (!echo_log_) return;
    // Whole lines only, so that a helper's line on a shared stream (journald, 2>&1) never
    // lands inside one: a piece waits for its line's end, unless another thread writes to
    // the log first, which ends the piece's line.
    if (!log_pending_.empty() && log_writer_ != std::this_thread::get_id()) EndPendingLogLine();
    log_writer_ = std::this_thread::get_id();
    log_pending_ += WithoutCr(platform::Utf8FromSjis(text));
    std::size_t end = log_pending_.rfind('\n');
    if (end == std::string::npos) return;
    WriteOut(log_pending_.substr(0, end + 1));
    log_pending_.erase(0, end + 1);
  } else if (slot == ui::Slot::Show) {
    int pane = PaneIndex(id);
    if (pane >= 0) PaneText(pane, text);
  }
}

void ConsoleUi::SetText(ui::Slot slot, int id, const std::string& text) {
  UiModel::SetText(slot, id, text);
  // A pane set from outside starts a new line on the console too.
  if (slot == ui::Slot::Show && PaneIndex(id) >= 0 && !text.empty()) PaneText(PaneIndex(id), text);
}

void ConsoleUi::PaneText(int pane, const std::string& text) {
  std::lock_guard<std::mutex> lock(print_mu_);
  std::string& line = pane_lines_[pane];
  line += WithoutCr(text);
  std::size_t nl;
  while ((nl = line.find('\n')) != std::string::npos) {
    last_pane_lines_[pane] = line.substr(0, nl);
    if (print_panes_) {
      std::string out = std::string(kPaneNames[pane]) + ": " + platform::Utf8FromSjis(line.substr(0, nl)) + "\n";
      std::fwrite(out.data(), 1, out.size(), stderr);
    }
    line.erase(0, nl + 1);
  }
  std::fflush(stderr);
}

int ConsoleUi::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  // Closed without a choice, unless a command answers for its user (add-thread --force).
  const int answer = UiModel::MessageBox(text, caption, type);
  {
    std::lock_guard<std::mutex> lock(print_mu_);
    if (CommandReply* r = Gathering()) r->boxes.push_back(type);
  }
  ShowNotice(text, caption);
  return answer;
}

void ConsoleUi::ShowNotice(const std::string& text, const std::string& caption) {
  std::lock_guard<std::mutex> lock(print_mu_);
  if (CommandReply* r = Gathering()) r->out += "[" + caption + "] " + text + "\r\n";
  if (!echo_log_) return;
  EndPendingLogLine();
  std::string out = "[" + platform::Utf8FromSjis(caption) + "] " + WithoutCr(platform::Utf8FromSjis(text)) + "\n";
  WriteOut(out);
}

int ConsoleUi::ShowDialog(const std::string& name) {
  UiModel::ShowDialog(name);
  // The settings upgrade needs no answer from the user: run the conversion directly.
  if (name == "Vup") UpgradeStore();
  return 0;
}

void ConsoleUi::FailureReasonShown(int id, const std::string& line) {
  const int pane = PaneIndex(id);
  if (pane < 0) return;
  const std::string out = std::string(kPaneNames[pane]) + ": " + platform::Utf8FromSjis(line) + "\n";
  {
    std::lock_guard<std::mutex> lock(print_mu_);
    if (CommandReply* r = Gathering()) {
      r->err += out;
      return;
    }
  }
  // A resident prints its panes already (or was asked not to, --quiet).
  if (echo_log_) return;
  std::fputs(out.c_str(), stderr);
  std::fflush(stderr);
}

void ConsoleUi::Flush() {
  std::lock_guard<std::mutex> lock(print_mu_);
  for (int i = 0; i < 3 && print_panes_; ++i) {
    if (pane_lines_[i].empty()) continue;
    std::string out = std::string(kPaneNames[i]) + ": " + platform::Utf8FromSjis(pane_lines_[i]) + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    pane_lines_[i].clear();
  }
  EndPendingLogLine();
  std::fflush(stdout);
  std::fflush(stderr);
}

void ConsoleUi::BeginReply(CommandReply* reply) {
  std::lock_guard<std::mutex> lock(print_mu_);
  reply_ = reply;
}

void ConsoleUi::EndReply() {
  std::lock_guard<std::mutex> lock(print_mu_);
  reply_ = nullptr;
}

void ConsoleUi::MarkAnsweringThread() { t_answering = true; }

void ConsoleUi::Reply(const std::string& sjis) {
  std::lock_guard<std::mutex> lock(print_mu_);
  if (CommandReply* r = Gathering()) r->out += sjis;
}

void ConsoleUi::Error(const std::string& utf8) {
  {
    std::lock_guard<std::mutex> lock(print_mu_);
    if (CommandReply* r = Gathering()) {
      r->err += utf8;
      return;
    }
  }
  std::fputs(utf8.c_str(), stderr);
  std::fflush(stderr);
}

std::string ConsoleUi::LastPaneLine(int pane) {
  std::lock_guard<std::mutex> lock(print_mu_);
  return last_pane_lines_[pane];
}

void ConsoleStatus::Status(const std::string& line) { ui_.Reply(line + "\r\n"); }

void ConsoleStatus::Tell(const Notice& notice) { ui_.ShowNotice(notice.text, notice.title); }

bool ConsoleStatus::Ask(const Notice& question) {
  return ui_.MessageBox(question.text, question.title, ui::MB_YESNO_) == ui::ID_YES;
}

}  // namespace pio
