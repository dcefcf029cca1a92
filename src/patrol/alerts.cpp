/*
 * Turns the new posts of a visited thread into reply and word alerts, and raises any alert by
 * logging, showing, recording it and running the user's command. PostAlerts numbers the dat's
 * lines from `first`, collects the user's own post numbers by name field, and calls `whole_dat` at
 * most once, only when a reply points before the given part. RaiseAlert reads the follow settings
 * on every call. The command runs on a detached thread, and `g_running`, shared with that thread,
 * caps how many run at once.
 */
#include "patrol/alerts.h"

#include <atomic>
#include <cstdio>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "patrol/post_draft.h"
#include "platform/clock.h"
#include "platform/encoding.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "runtime/runtime.h"
#include "runtime/thread_queue.h"
#include "store/alert_log.h"
#include "store/follow_settings.h"
#include "store/settings.h"
#include "store/sjis.h"
#include "store/text.h"

namespace pio {
namespace {

// A command gets 30 seconds and 64 KiB of output; at most two run at once, an alert that finds
// both busy runs none.
constexpr std::uint32_t kCommandDeadlineMs = 30000;
// Passed to RunCommand as the cap on the command's captured output.
constexpr std::size_t kCommandOutput = 65536;
constexpr int kCommandsAtOnce = 2;
// The posts of one visit raise at most this many alerts.
constexpr std::size_t kAlertsPerVisit = 20;

// Commands started and not yet ended: raised before the slot check, lowered after RunCommand
// returns, or when the thread cannot be made.
std::atomic<int> g_running{0};

// A dat field as a reader sees it: line breaks for <br>, no tags, entities decoded.
std::string PlainText(const std::string& field) {
  std::string out;
  // Each branch advances `i` itself, by 1, 2, 4, an entity's length, or past a tag's '>'.
  for (std::size_t i = 0; i < field.size();) {
    if (field.compare(i, 4, "<br>") == 0) {
      out += '\n';
      i += 4;
    } else if (field[i] == '<') {
      // A '<' with no closing '>' drops the rest of the field.
      const std::size_t end = field.find('>', i);
      i = end == std::string::npos ? field.size() : end + 1;
    } else if (field[i] == '&') {
      static const std::pair<const char*, char> kEntities[] = {
          {"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&#39;", '\''}};
      bool decoded = false;
      for (const auto& [entity, ch] : kEntities) {
        const std::string e = entity;
        if (field.compare(i, e.size(), e) == 0) {
          out += ch;
          i += e.size();
          decoded = true;
          break;
        }
      }
      // An '&' that starts none of the listed entities is kept as it is, e.g. "&nbsp;" stays
      // "&nbsp;".
      if (!decoded) out += field[i++];
    } else {
      // A double-byte character is copied whole, so its second byte is never taken for "<".
      const bool lead = IsSjisLeadByte(static_cast<unsigned char>(field[i])) && i + 1 < field.size();
      out.append(field, i, lead ? 2 : 1);
      i += lead ? 2 : 1;
    }
  }
  // Spaces and LFs are trimmed at both ends; a field of only those gives an empty string.
  const std::size_t first = out.find_first_not_of(" \n");
  if (first == std::string::npos) return std::string();
  return out.substr(first, out.find_last_not_of(" \n") - first + 1);
}

// The post numbers a text answers with >>N or >>N-M (a range of at most 1000).
std::set<int> Answered(const std::string& text) {
  std::set<int> numbers;
  for (std::size_t at = 0; (at = text.find(">>", at)) != std::string::npos;) {
    // The lambda below reads its digits from `at`, just past the ">>".
    at += 2;
    auto number = [&](int& out) {
      std::size_t digits = 0;
      out = 0;
      // At most 5 digits, so a number stays below 100000: ">>123456" reads 12345 and leaves the 6.
      while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 5) {
        out = out * 10 + (text[at++] - '0');
        ++digits;
      }
      return digits > 0;
    };
    int first = 0, last = 0;
    if (!number(first)) continue;
    last = first;
    if (at < text.size() && text[at] == '-') {
      ++at;
      // A bad range falls back to the single first number: ">>5-3", ">>5-2000" and ">>5-" all give
      // {5}.
      if (!number(last) || last < first || last - first > 1000) last = first;
    }
    // E.g. ">>3-5" inserts 3, 4 and 5.
    for (int n = first; n <= last; ++n) numbers.insert(n);
  }
  return numbers;
}

// Tabs and line breaks become spaces so a field keeps the alert log's one-line, tab-separated
// shape.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return text;
}

std::string Said(const Alert& a) {
  const std::string thread = "【" + a.title + "】";
  switch (a.kind) {
    case AlertKind::Reply: return thread + "の" + NumberText(a.post) + "番で、マスターにレスが来てるよ！\r\n";
    case AlertKind::Word: return thread + "の" + NumberText(a.post) + "番に「" + a.word + "」って書いてあるよ。\r\n";
    case AlertKind::NearEnd: return thread + "、950を超えたよ。もうすぐ埋まっちゃう。\r\n";
    case AlertKind::Fallen: return thread + "、落ちちゃった。。。\r\n";
    // A next part has no line of its own; RaiseAlert builds its headline from both titles.
    case AlertKind::NextPart: return std::string();
  }
  return std::string();
}

void Remember(const Alert& a) {
  const platform::LocalTime t = platform::Now();
  char when[32];
  std::snprintf(when, sizeof when, "%04d/%02d/%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
  // The fifth column holds the next title for NextPart, and the last column prefixes the word for
  // Word.
  std::string line = std::string(when) + "\t" + AlertKindName(a.kind) + "\t" + OneLine(a.title) + "\t" +
                     std::to_string(a.post) + "\t" + OneLine(a.kind == AlertKind::NextPart ? a.next_title : a.name) +
                     "\t" + OneLine(a.kind == AlertKind::Word ? a.word + ": " + a.text : a.text);
  if (!AppendAlertLine(line)) LogFileFailure("Alerts.txt 書き込み失敗");
}

// The user's command line split at its spaces: the program and its arguments.
std::vector<std::string> CommandWords(const std::string& command) {
  std::vector<std::string> words;
  for (std::size_t from = 0; from < command.size();) {
    std::size_t space = command.find(' ', from);
    if (space == std::string::npos) space = command.size();
    // Runs of spaces give no empty word; there is no quoting, so an argument holding a space is
    // split.
    if (space > from) words.push_back(platform::Utf8FromSjis(command.substr(from, space - from)));
    from = space + 1;
  }
  return words;
}

std::string EnvValue(const std::string& sjis) {
  std::string utf8 = platform::Utf8FromSjis(sjis);
  // An environment value cannot carry a NUL byte.
  std::erase(utf8, '\0');
  return utf8;
}

void RunAlertCommand(const std::string& command, const Alert& a) {
  std::vector<std::string> argv = CommandWords(command);
  if (argv.empty()) return;
  // Adding before checking keeps two racing callers from both passing the limit; the one that
  // loses takes its count back.
  if (g_running.fetch_add(1) >= kCommandsAtOnce) {
    g_running.fetch_sub(1);
    LogFailureReason("お知らせコマンド", "two commands still running, this alert runs none");
    return;
  }
  std::vector<std::pair<std::string, std::string>> env = {
      {"PIO_ALERT_KIND", AlertKindName(a.kind)},
      {"PIO_ALERT_BOARD", EnvValue(a.board)},
      {"PIO_ALERT_TITLE", EnvValue(a.title)},
      {"PIO_ALERT_POST", std::to_string(a.post)},
      {"PIO_ALERT_NAME", EnvValue(a.name)},
      {"PIO_ALERT_TEXT", EnvValue(a.text)},
      {"PIO_ALERT_WORD", EnvValue(a.word)},
      // The native path is UTF-8 already; it is relative to the data folder, where the command runs.
      {"PIO_ALERT_PAGE", a.page.empty() ? std::string() : platform::NativePathText(a.page)},
      {"PIO_ALERT_NEXT_TITLE", EnvValue(a.next_title)},
  };
  // The command may outlive the program's wiring: its failure is told through a share of the
  // program's queues, which lives as long as this thread needs it.
  auto run_it = [argv = std::move(argv), env = std::move(env), queues = ThisProgramQueues()]() mutable {
    WorkerQueuesScope queues_in(&queues);
    const platform::CommandRun run = platform::RunCommand(argv, env, kCommandDeadlineMs, kCommandOutput);
    // The slot is freed as soon as the command ends, before its result is reported.
    g_running.fetch_sub(1);
    std::string reason;
    // A failed start is reported over a timeout, and a timeout over an exit status.
    if (!run.started) reason = argv[0] + ": " + run.failure;
    else if (run.timed_out) reason = argv[0] + ": still running after 30 s, ended";
    else if (run.exit_status != 0) reason = argv[0] + ": exit status " + std::to_string(run.exit_status);
    // Told by the patrol's helper, which the command never holds.
    if (!reason.empty())
      PostCallToWorker(Worker::IzumiKonata, [reason] { LogFailureReason("お知らせコマンド失敗", reason); });
  };
  // A thread the system refuses leaves the alert without its command, and the program running.
  try {
    std::thread(std::move(run_it)).detach();
  } catch (const std::system_error& e) {
    // The thread was never made, so the lambda that would lower the count never runs.
    g_running.fetch_sub(1);
    LogFailureReason("お知らせコマンド失敗", e.what());
  }
}

}  // namespace

const char* AlertKindName(AlertKind kind) {
  switch (kind) {
    case AlertKind::Reply: return "reply";
    case AlertKind::Word: return "word";
    case AlertKind::NearEnd: return "near-end";
    case AlertKind::Fallen: return "fallen";
    case AlertKind::NextPart: return "next-part";
  }
  // Reached only for a value outside the enum.
  return "";
}

std::vector<Alert> PostAlerts(const std::string& dat, int first, int from, const std::string& own_name,
                              const std::vector<std::string>& words, const std::function<std::string()>& whole_dat) {
  std::vector<Alert> alerts;
  std::set<int> own;
  // The user's posts before `dat`, read from the whole thread once a post answers one of them.
  bool earlier_known = first == 0 || !whole_dat;
  auto know_earlier = [&] {
    earlier_known = true;
    const std::string whole = whole_dat();
    int number = 0;
    // Posts 1 to `first` of the whole thread, the part `dat` does not hold.
    for (std::size_t at = 0; at < whole.size() && number < first;) {
      std::size_t lf = whole.find('\n', at);
      if (lf == std::string::npos) lf = whole.size();
      ++number;
      if (SplitDatLine(std::string_view(whole).substr(at, lf - at)).name == own_name) own.insert(number);
      at = lf + 1;
    }
  };
  int number = first;
  // The check comes before each post, and one post can add two alerts, so 19 can become 21; the
  // resize below trims it.
  for (std::size_t at = 0; at < dat.size() && alerts.size() < kAlertsPerVisit;) {
    std::size_t lf = dat.find('\n', at);
    if (lf == std::string::npos) lf = dat.size();
    const DatPost f = SplitDatLine(std::string_view(dat).substr(at, lf - at));
    at = lf + 1;
    // `dat`'s first line is post `first` + 1.
    ++number;
    const bool mine = !own_name.empty() && f.name == own_name;
    // Own posts are recorded even at or below `from`, so later answers to them still count.
    if (mine) own.insert(number);
    // Posts up to `from` were seen by an earlier visit.
    if (number <= from) continue;
    const std::string text = PlainText(std::string(f.body));
    Alert base;
    base.post = number;
    base.name = PlainText(std::string(f.name));
    base.text = text;
    if (!mine && !own_name.empty()) {
      for (int answered : Answered(text)) {
        // The set is ascending, so the earliest answered number decides whether the whole thread
        // is read.
        if (answered <= first && !earlier_known) know_earlier();
        if (!own.count(answered)) continue;
        Alert reply = base;
        reply.kind = AlertKind::Reply;
        alerts.push_back(reply);
        // One reply alert per post, however many own posts it answers.
        break;
      }
    }
    for (const std::string& word : words) {
      // The first word in list order that the text holds wins; at most one word alert per post.
      if (word.empty() || text.find(word) == std::string::npos) continue;
      Alert found = base;
      found.kind = AlertKind::Word;
      found.word = word;
      alerts.push_back(found);
      break;
    }
  }
  if (alerts.size() > kAlertsPerVisit) alerts.resize(kAlertsPerVisit);
  return alerts;
}

std::string OwnPostName() {
  const SettingsBlock s = Settings();
  // Without both, no name field can be built and reply alerts are off.
  if (s.handle.empty() || s.trip.empty()) return std::string();
  // The form PostAlerts compares with each post's name field.
  return s.handle + " </b>◆" + s.trip + " <b>";
}

void RaiseAlert(const Alert& alert) {
  const FollowSettings settings = CurrentFollowSettings();
  // With alerts off, nothing is logged, shown, recorded or run.
  if (!settings.alerts) return;
  const std::string said = Said(alert);
  if (!said.empty()) AppendLog(said);
  // CR and LF are stripped from the end so the shown headline is one line.
  std::string headline = said.empty() ? "【" + alert.title + "】の次スレ、【" + alert.next_title + "】" : said;
  while (!headline.empty() && (headline.back() == '\n' || headline.back() == '\r')) headline.pop_back();
  Shown().AlertRaised(headline, alert.text, alert.page);
  Remember(alert);
  // Returns once the thread is started, or at once when no slot is free.
  RunAlertCommand(settings.on_alert, alert);
}

}  // namespace pio
