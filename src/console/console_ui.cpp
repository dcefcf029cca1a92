#include "console_ui.h"

#include <cstdio>

#include "dialog_words.h"

#include "platform/encoding.h"
#include "runtime/log.h"
#include "runtime/messages.h"
#include "store/upgrade.h"

namespace pio {
namespace {

const char* const kPaneNames[3] = {"NagatoYuki", "TainakaRitsu", "IzumiKonata"};

thread_local bool t_answering = false;

int PaneIndex(int pane) {
  switch (pane) {
    case PANE_NAGATOYUKI: return 0;
    case PANE_TAINAKARITSU: return 1;
    case PANE_IZUMIKONATA: return 2;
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

bool ConsoleUi::WindowExists(ui::Slot slot) {
  if (slot != ui::Slot::Show) return LoopUi::WindowExists(slot);
  // The debug window, which its owner takes with it.
  if (!LoopUi::WindowExists(ui::Slot::Main)) return false;
  std::lock_guard<std::mutex> lock(print_mu_);
  return debug_window_;
}

bool ConsoleUi::IsChecked(ui::Slot slot, int id) {
  std::lock_guard<std::mutex> lock(print_mu_);
  return checked_.count({slot, id}) != 0;
}

void ConsoleUi::SetChecked(ui::Slot slot, int id, bool checked) {
  if (!WindowExists(slot)) return;
  std::lock_guard<std::mutex> lock(print_mu_);
  if (checked) checked_.insert({slot, id});
  else checked_.erase({slot, id});
}

void ConsoleUi::CreateDebugWindow() {
  std::lock_guard<std::mutex> lock(print_mu_);
  debug_window_ = true;
}

void ConsoleUi::DestroyMainWindow() {
  {
    // The debug window goes with its owner, and what its boxes and edits held.
    std::lock_guard<std::mutex> lock(print_mu_);
    debug_window_ = false;
    checked_.clear();
    for (Pane& p : panes_) {
      p.length = 0;
      p.at_line_start = true;
    }
  }
  LoopUi::DestroyMainWindow();
}

void ConsoleUi::MainLog(const std::string& text) {
  if (!WindowExists(ui::Slot::Main)) return;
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
}

void ConsoleUi::PaneLog(int pane, const std::string& text) {
  const int index = PaneIndex(pane);
  if (index < 0 || !WindowExists(ui::Slot::Show)) return;
  std::lock_guard<std::mutex> lock(print_mu_);
  // The debug window's edit is emptied when full, and says so; so does its console print.
  if (panes_[index].length > static_cast<std::size_t>(kPaneLimit)) {
    panes_[index].length = 0;
    PaneText(index, kPaneResetLine);
  }
  PaneText(index, text);
}

bool ConsoleUi::PaneAtLineStart(int pane) {
  const int index = PaneIndex(pane);
  if (index < 0 || !WindowExists(ui::Slot::Show)) return true;
  std::lock_guard<std::mutex> lock(print_mu_);
  return panes_[index].at_line_start;
}

void ConsoleUi::PaneText(int index, const std::string& text) {
  Pane& pane = panes_[index];
  pane.length += text.size();
  if (!text.empty()) pane.at_line_start = text.back() == '\n';
  pane.line += WithoutCr(text);
  std::size_t nl;
  while ((nl = pane.line.find('\n')) != std::string::npos) {
    if (print_panes_) {
      std::string out = std::string(kPaneNames[index]) + ": " + platform::Utf8FromSjis(pane.line.substr(0, nl)) + "\n";
      std::fwrite(out.data(), 1, out.size(), stderr);
    }
    pane.line.erase(0, nl + 1);
  }
  std::fflush(stderr);
}

void ConsoleUi::FailureReasonShown(int pane, const std::string& line) {
  const int index = PaneIndex(pane);
  if (index < 0) return;
  const std::string out = std::string(kPaneNames[index]) + ": " + platform::Utf8FromSjis(line) + "\n";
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

// Posted, not sent: the close path waits for the patrol's worker to leave its loop.
void ConsoleUi::CloseRequested() { PostMain(WM_CLOSE_MSG, 0, 0); }

int ConsoleUi::MessageBox(const std::string& text, const std::string& caption, unsigned) {
  ShowNotice(text, caption);
  return 0;  // closed without a choice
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
  // The settings upgrade needs no answer from the user: run the conversion directly.
  if (name == "Vup") UpgradeStore();
  return 0;
}

void ConsoleUi::Flush() {
  std::lock_guard<std::mutex> lock(print_mu_);
  for (int i = 0; i < 3 && print_panes_; ++i) {
    if (panes_[i].line.empty()) continue;
    std::string out = std::string(kPaneNames[i]) + ": " + platform::Utf8FromSjis(panes_[i].line) + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    panes_[i].line.clear();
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

void ConsoleStatus::Status(const std::string& line) { ui_.Reply(line + "\r\n"); }

void ConsoleStatus::Tell(const Notice& notice) { ui_.ShowNotice(ToldWords(notice.text), notice.title); }

bool ConsoleStatus::Ask(const Notice& question) {
  // Nobody can answer here: declined, saying what to type instead when an option would answer.
  if (std::optional<std::string> instead = DeclinedWords(question.text)) Refuse({*instead, question.title});
  else Tell(question);
  return false;
}

void ConsoleStatus::Refuse(const Notice& notice) {
  const std::string text = ToldWords(notice.text);
  if (text.empty()) return;
  ui_.Error("[" + platform::Utf8FromSjis(notice.title) + "] " + WithoutCr(platform::Utf8FromSjis(text)) + "\n");
}

}  // namespace pio
