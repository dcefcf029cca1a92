#include "console_ui.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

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

// What the progress line may take of a terminal `columns` wide: a wide character (most of the
// three-byte UTF-8 ones) takes two columns, and a line that wrapped could not be redrawn.
std::string FitColumns(const std::string& utf8, int columns) {
  int used = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // U+FF61..U+FF9F, the half-width katakana, are narrow.
    const bool half =
        n == 3 && c == 0xEF && i + 1 < utf8.size() &&
        (static_cast<unsigned char>(utf8[i + 1]) == 0xBD || static_cast<unsigned char>(utf8[i + 1]) == 0xBE);
    const int width = n >= 3 && !half ? 2 : 1;
    if (used + width > columns) break;
    used += width;
    i += n;
  }
  return utf8.substr(0, std::min(i, utf8.size()));
}

int TerminalColumns() {
  winsize size{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) return size.ws_col;
  return 80;
}

// How long a visit or a download lasts before the progress line shows it.
constexpr std::int64_t kProgressAfterMs = 2000;

std::string WithoutCr(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

}  // namespace

ConsoleUi::ConsoleUi(bool echo_log, int panes_up_to)
    : echo_log_(echo_log), panes_up_to_(panes_up_to), journal_([] {
        const char* stream = std::getenv("JOURNAL_STREAM");
        return stream && *stream;
      }()) {}

CommandReply* ConsoleUi::Gathering() { return t_answering ? reply_ : nullptr; }

std::string ConsoleUi::Ranked(const std::string& utf8, LineWeight weight) const {
  if (!journal_) return utf8;
  const std::string prefix = "<" + std::to_string(static_cast<int>(weight)) + ">";
  std::string out;
  bool line_start = true;
  for (char c : utf8) {
    if (line_start) out += prefix;
    out += c;
    line_start = c == '\n';
  }
  return out;
}

void ConsoleUi::ClearProgressLine() {
  if (!progress_shown_) return;
  std::fputs("\r\x1b[K", stdout);
  std::fflush(stdout);
  progress_shown_ = false;
}

void ConsoleUi::WriteOut(const std::string& utf8) {
  ClearProgressLine();
  // A closed stdout (`pio | head`) fails the write; the program carries on.
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
}

void ConsoleUi::EndPendingLogLine() {
  if (log_pending_.empty()) return;
  WriteOut(Ranked(log_pending_ + "\n", LineWeight::Notice));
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
  WriteOut(Ranked(log_pending_.substr(0, end + 1), LineWeight::Notice));
  log_pending_.erase(0, end + 1);
}

void ConsoleUi::PaneLog(int pane, const std::string& text) { PaneLogAt(pane, text, LineWeight::Bookkeeping); }

void ConsoleUi::PaneLogAt(int pane, const std::string& text, LineWeight weight) {
  const int index = PaneIndex(pane);
  if (index < 0 || !WindowExists(ui::Slot::Show)) return;
  std::lock_guard<std::mutex> lock(print_mu_);
  // The debug window's edit is emptied when full and says so; a console keeps every line, so
  // its count starts again without a word.
  if (panes_[index].length > static_cast<std::size_t>(kPaneLimit)) panes_[index].length = 0;
  PaneText(index, text, weight);
}

bool ConsoleUi::PaneAtLineStart(int pane) {
  const int index = PaneIndex(pane);
  if (index < 0 || !WindowExists(ui::Slot::Show)) return true;
  std::lock_guard<std::mutex> lock(print_mu_);
  return panes_[index].at_line_start;
}

void ConsoleUi::PaneText(int index, const std::string& text, LineWeight weight) {
  Pane& pane = panes_[index];
  pane.length += text.size();
  if (!text.empty()) pane.at_line_start = text.back() == '\n';
  // The weight goes to each line the text writes into; a line break alone ranks nothing.
  const std::string piece = WithoutCr(text);
  std::size_t from = 0;
  for (;;) {
    const std::size_t nl = piece.find('\n', from);
    const std::size_t end = nl == std::string::npos ? piece.size() : nl;
    if (end > from) {
      pane.line.append(piece, from, end - from);
      if (weight < pane.weight) pane.weight = weight;
    }
    if (nl == std::string::npos) break;
    PrintPaneLine(index, pane.line, pane.weight);
    pane.line.clear();
    pane.weight = LineWeight::Bookkeeping;
    from = nl + 1;
  }
}

void ConsoleUi::PrintPaneLine(int index, const std::string& line, LineWeight weight) {
  if (static_cast<int>(weight) > panes_up_to_) return;
  ClearProgressLine();
  const std::string out = Ranked(std::string(kPaneNames[index]) + ": " + platform::Utf8FromSjis(line) + "\n", weight);
  std::fwrite(out.data(), 1, out.size(), stderr);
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
  std::fputs(Ranked(out, LineWeight::Failure).c_str(), stderr);
  std::fflush(stderr);
}

// Posted, not sent: the close path waits for the patrol's worker to leave its loop.
void ConsoleUi::CloseRequested() { PostMain(WM_CLOSE_MSG, 0, 0); }

int ConsoleUi::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  ShowNotice(text, caption,
             (type & ui::MB_ICONWARNING_) == ui::MB_ICONWARNING_ ? LineWeight::Warning : LineWeight::Notice);
  return 0;  // closed without a choice
}

void ConsoleUi::ShowNotice(const std::string& text, const std::string& caption, LineWeight weight) {
  std::lock_guard<std::mutex> lock(print_mu_);
  if (CommandReply* r = Gathering()) r->out += "[" + caption + "] " + text + "\r\n";
  if (!echo_log_) return;
  EndPendingLogLine();
  std::string out = "[" + platform::Utf8FromSjis(caption) + "] " + WithoutCr(platform::Utf8FromSjis(text)) + "\n";
  WriteOut(Ranked(out, weight));
}

int ConsoleUi::ShowDialog(const std::string& name) {
  // The settings upgrade needs no answer from the user: run the conversion directly.
  if (name == "Vup") UpgradeStore();
  return 0;
}

void ConsoleUi::Flush() {
  std::lock_guard<std::mutex> lock(print_mu_);
  for (int i = 0; i < 3; ++i) {
    if (panes_[i].line.empty()) continue;
    PrintPaneLine(i, panes_[i].line, panes_[i].weight);
    panes_[i].line.clear();
    panes_[i].weight = LineWeight::Bookkeeping;
  }
  ClearProgressLine();
  EndPendingLogLine();
  std::fflush(stdout);
  std::fflush(stderr);
}

void ConsoleUi::ProgressTick() {
  if (!draw_progress_) return;
  const std::string line = ProgressLineText(progress_.Snapshot(), SteadyMs(), kProgressAfterMs);
  std::lock_guard<std::mutex> lock(print_mu_);
  if (line.empty()) {
    ClearProgressLine();
    return;
  }
  const std::string shown = FitColumns(platform::Utf8FromSjis(line), TerminalColumns() - 1);
  std::fputs(("\r" + shown + "\x1b[K").c_str(), stdout);
  std::fflush(stdout);
  progress_shown_ = true;
}

bool ConsoleUi::WantsProgressLine() {
  const char* journal = std::getenv("JOURNAL_STREAM");
  return ::isatty(STDOUT_FILENO) && !(journal && *journal);
}

void ConsoleUi::EndProgressLine() {
  std::lock_guard<std::mutex> lock(print_mu_);
  draw_progress_ = false;
  ClearProgressLine();
}

ProgressTicker::ProgressTicker(ConsoleUi& ui)
    : thread_([this, &ui] {
        std::unique_lock<std::mutex> lock(mu_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return !ticking_; })) {
          lock.unlock();
          ui.ProgressTick();
          lock.lock();
        }
      }) {}

ProgressTicker::~ProgressTicker() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ticking_ = false;
  }
  wake_.notify_all();
  thread_.join();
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

void ConsoleStatus::Tell(const Notice& notice) {
  ui_.ShowNotice(ToldWords(notice.text), notice.title, notice.warning ? LineWeight::Warning : LineWeight::Notice);
}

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
