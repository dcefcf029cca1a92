#include "console_ui.h"

#include <cstdio>

#include "app/consoles.h"
#include "platform/encoding.h"
#include "store/upgrade.h"

namespace pio {
namespace {

const char* const kPaneNames[3] = {"NagatoYuki", "TainakaRitsu", "IzumiKonata"};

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

void ConsoleUi::AppendText(ui::Slot slot, int id, const std::string& text) {
  if (!WindowExists(slot)) return;
  UiModel::AppendText(slot, id, text);
  if (slot == ui::Slot::Main && id == main_ids::kLog) {
    std::string out = WithoutCr(platform::Utf8FromSjis(text));
    std::lock_guard<std::mutex> lock(print_mu_);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    if (!out.empty()) log_open_line_ = out.back() != '\n';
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
    std::string out = std::string(kPaneNames[pane]) + ": " + platform::Utf8FromSjis(line.substr(0, nl)) + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    line.erase(0, nl + 1);
  }
  std::fflush(stderr);
}

int ConsoleUi::MessageBox(const std::string& text, const std::string& caption, unsigned type) {
  UiModel::MessageBox(text, caption, type);
  std::string out = "\n[" + platform::Utf8FromSjis(caption) + "] " + WithoutCr(platform::Utf8FromSjis(text)) + "\n";
  std::lock_guard<std::mutex> lock(print_mu_);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  log_open_line_ = false;
  return 0;  // nobody is there to press a button
}

int ConsoleUi::ShowDialog(const std::string& name) {
  UiModel::ShowDialog(name);
  // The settings upgrade needs no answer from the user: run the conversion directly.
  if (name == "Vup") UpgradeStore();
  return 0;
}

void ConsoleUi::Flush() {
  std::lock_guard<std::mutex> lock(print_mu_);
  for (int i = 0; i < 3; ++i) {
    if (pane_lines_[i].empty()) continue;
    std::string out = std::string(kPaneNames[i]) + ": " + platform::Utf8FromSjis(pane_lines_[i]) + "\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    pane_lines_[i].clear();
  }
  if (log_open_line_) std::fputc('\n', stdout);
  log_open_line_ = false;
  std::fflush(stdout);
  std::fflush(stderr);
}

}  // namespace pio
