// `pio status`, `pio alerts` and `pio about`.
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "app/commander.h"
#include "app/shell.h"
#include "command_steps.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "runtime/activity.h"
#include "runtime/visit_progress.h"
#include "store/alert_log.h"
#include "store/data_file.h"
#include "store/pending_links.h"
#include "store/records.h"
#include "store/sjis.h"
#include "store/text.h"
#include "ui/control_ids.h"
#include "ui/dialog_layouts.h"
#include "ui/windows.h"

namespace pio {
namespace {

// Zero until SetResidentSince stores the start time. The store and the load are atomic, so setting
// it and reading it for the report need no lock.
std::atomic<std::time_t> g_since{0};

// Counts the files in Cache whose names end in `suffix`; the count is narrowed to 32 bits for
// NumberText.
std::string CountOf(const char* suffix) {
  return NumberText(static_cast<std::int32_t>(platform::ListFilesWithSuffix("Cache", suffix).size()));
}

// Gives a 19-character "YYYY/MM/DD hh:mm:ss" text in local time, which fits the 32-byte buffer;
// snprintf cuts a wider field rather than overrun.
std::string LocalTime(std::time_t t) {
  const platform::LocalTime lt = platform::LocalTimeAt(static_cast<std::int64_t>(t));
  char text[32];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", lt.year, lt.month, lt.day, lt.hour, lt.minute,
                lt.second);
  return text;
}

// The text of control `id` in a window table.
std::string Caption(const ui::WindowSpec& spec, int id) {
  // The first control with a matching id and a non-null caption wins. No match gives an empty
  // string, so a caller prints an empty label instead of failing.
  for (const ui::ControlSpec& c : spec.controls)
    if (c.id == id && c.caption) return c.caption;
  return std::string();
}

}  // namespace

void SetResidentSince(std::time_t since) { g_since.store(since); }

int StatusStep(CommandContext& c) {
  if (!c.args.empty()) return RefuseExtraArgs("pio status");
  std::string out;
  // With no resident there are no live counters, so tracked threads are counted from the .cch
  // files in Cache rather than taken from the commander.
  if (!c.resident) {
    out = "マスター、ここではピオは常駐してないよ。\r\n";
    // Asked from the wrong folder, the answer would mislead: say where to ask instead.
    if (!platform::DirectoryExists("Cache"))
      out += "ここはデータフォルダじゃないよ（Cache/ が無いよ）。-C DIR か PIO_DATA でデータフォルダを教えてね。\r\n";
    out += "追跡中のスレ：" + CountOf(".cch") + "\r\n";
    out += "登録した板：" + CountOf(".ita") + "\r\n";
    out += "後で取り直すリンク：" + NumberText(CountPendingLinks()) + "\r\n";
    c.ui.Reply(out);
    return 0;
  }
  c.ui.Reply(ResidentStatusText(c.ui));
  return 0;
}

// Builds the resident's report from live state: the commander's counts, the pending links, the
// main window's total label, the progress snapshot, the last patrol visit, the last search pass
// and the patrol timer.
std::string ResidentStatusText(ConsoleUi& ui) {
  std::string out =
      "マスター、ピオはここで常駐してるよ。(pid " + NumberText(static_cast<std::int32_t>(::getpid())) + ")\r\n";
  out += "起動：" + LocalTime(g_since.load()) + "\r\n";
  const CommanderCounts counts = CurrentCounts();
  out += "追跡中のスレ：" + NumberText(counts.tracked_threads) + "\r\n";
  // Even in the resident, boards are still counted from the .ita files; only the tracked threads
  // come from the commander.
  out += "登録した板：" + CountOf(".ita") + "\r\n";
  out += "後で取り直すリンク：" + NumberText(CountPendingLinks()) + "\r\n";
  // The label the main window shows: its own caption until the commander names the unit.
  const std::string total_label =
      counts.total_label ? counts.total_label : Caption(ui::MainWindowSpec(), main_ids::kTotalLabel);
  out += total_label + "：" + NumberText(counts.download_total) + "\r\n";
  const PatrolVisitNote visit = LastPatrolVisit();
  // The visit under way, as far as it has gone.
  const ProgressSnapshot progress = ui.Progress();
  out += "巡回中：" + VisitProgressText(progress.visit) + "\r\n";
  // A long job (the catalogue's build at start, an archive operation), only while one runs.
  if (progress.job.active) out += "作業中：" + JobProgressText(progress.job) + "\r\n";
  // A visit time of zero means no visit yet.
  out += "最後の巡回：" +
         (visit.at ? LocalTime(visit.at) + " 【" + visit.title + "】 " + visit.outcome : std::string("まだだよ")) +
         "\r\n";
  const SearchPassNote pass = LastSearchPass();
  std::string searched = "まだだよ";
  // A pass refused for coming too soon after the last one is reported as a rest, without board or
  // thread counts.
  if (pass.at && pass.refused) searched = LocalTime(pass.at) + " 前の検索から間がないから、お休みしたよ";
  else if (pass.at)
    searched =
        LocalTime(pass.at) + " " + NumberText(pass.boards) + "板を見て、新しいスレ" + NumberText(pass.found) + "本";
  out += "最後の検索：" + searched + "\r\n";
  // A negative value means the patrol timer is not set. Otherwise the milliseconds round up to
  // whole seconds: 1500 ms gives (1500+999)/1000 = 2 s from now.
  const std::int64_t due = ui.Loop().TimerDueInMs(kPatrolTimer);
  out += "次の巡回：" +
         (due >= 0 ? LocalTime(std::time(nullptr) + static_cast<std::time_t>((due + 999) / 1000))
                   : std::string("止まってるよ")) +
         "\r\n";
  return out;
}

int AboutStep(CommandContext& c) {
  if (!c.args.empty()) return RefuseExtraArgs("pio about");
  const ui::WindowSpec& about = ui::AboutDialogSpec();
  c.ui.Reply(Caption(about, about_dialog::kName) + "\r\n" + Caption(about, about_dialog::kVersionLabel) +
             NumberText(kPioVersion) + Caption(about, about_dialog::kVersionUnit) + "\r\n");
  return 0;
}

int AlertsStep(CommandContext& c) {
  if (!c.args.empty()) return RefuseExtraArgs("pio alerts");
  const std::vector<std::string> lines = RecentAlertLines();
  if (lines.empty()) {
    c.ui.Reply("マスター、お知らせはまだ無いよ。\r\n");
    return 0;
  }
  std::string out = "最近のお知らせだよ。\r\n";
  for (const std::string& line : lines) {
    // time, kind, title, post, name (the next title for a next part), text
    std::vector<std::string> f;
    // Splits on every tab. The text after the last tab, or the whole line when it has none,
    // becomes the last field, so "a\tb" gives {"a","b"}.
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    // Pads a short line with empty fields, or drops extra ones, to exactly six, so the indexing
    // below never reads past the end.
    f.resize(6);
    out += f[0] + " " + f[1] + " 【" + f[2] + "】";
    // A post number of "0" or empty means the alert names no post.
    if (f[3] != "0" && !f[3].empty()) out += " " + f[3] + "番";
    // For a next-part alert the fifth field is the next thread's title, shown after an arrow.
    if (f[1] == "next-part") out += " → 【" + f[4] + "】";
    else if (!f[4].empty()) out += " " + f[4];
    if (!f[5].empty()) {
      // Cuts the text to 100 bytes on a character boundary; the ellipsis is added only when
      // something was cut.
      const std::string text = CutAtCharBoundary(f[5], 100);
      out += "：" + text + (text.size() < f[5].size() ? "…" : "");
    }
    out += "\r\n";
  }
  c.ui.Reply(out + "全部で" + NumberText(static_cast<std::int32_t>(lines.size())) + "件だよ。\r\n");
  return 0;
}

}  // namespace pio
