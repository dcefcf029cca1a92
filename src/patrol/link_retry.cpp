#include "patrol/link_retry.h"

#include <algorithm>
#include <optional>
#include <set>

#include "patrol/linkify.h"
#include "patrol/thread_page.h"
#include "patrol/visit_budget.h"
#include "platform/clock.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/show_port.h"
#include "store/record_transaction.h"
#include "store/text.h"

namespace pio {
namespace {

// The list as it is now; a write that fails is told, and the list read at the next visit
// tries again what it still holds.
// After the character's word on a try that did not bring the file, why.
void TellWhy(const RetryResult& r) {
  if (r.outcome == RetryOutcome::Passing || r.outcome == RetryOutcome::Final)
    LogFailureReason("リンク先取得失敗", r.reason);
}

void SavePendingLinks(const ThreadFiles& files, const std::vector<PendingLink>& links) {
  if (!files.WritePendingLinks(links)) LogFileFailure("リンク再試行リスト書き込み失敗");
}

// More than this many links waiting in one thread are not kept: a post that links thousands
// of files on a dead host would otherwise make a list no visit gets through.
constexpr std::size_t kMostPending = 1000;

void Log(const std::string& text) { AppendPaneLog(PANE_IZUMIKONATA, text); }

std::string DivStart(int post) { return "<div class=\"bo\" id=\"bo" + NumberText(post) + "\">"; }

// Where `markup` stands in `body` at the link's offset from a "bo" div of its post; npos when
// it does not.
std::size_t Locate(const std::string& body, const PendingLink& link, const std::string& markup) {
  const std::string div = DivStart(link.post);
  for (std::size_t at = body.find(div); at != std::string::npos; at = body.find(div, at + 1)) {
    const std::size_t pos = at + link.offset;
    if (body.compare(pos, markup.size(), markup) == 0) return pos;
  }
  return std::string::npos;
}

bool Before(const PendingLink& a, const PendingLink& b) {
  return a.post != b.post ? a.post < b.post : a.offset < b.offset;
}

// The entries after `link` in its post move by `growth` bytes.
void ShiftAfter(std::vector<PendingLink>& links, const PendingLink& link, std::int64_t growth) {
  for (PendingLink& other : links)
    if (other.post == link.post && other.offset > link.offset)
      other.offset = static_cast<std::uint32_t>(static_cast<std::int64_t>(other.offset) + growth);
}

// Replaces the link's failed markup in `body` by `markup`; false when it is not there.
bool Apply(std::string& body, const PendingLink& link, const std::string& markup) {
  const std::string failed = FailedLinkMarkup(link.written);
  const std::size_t at = Locate(body, link, failed);
  if (at == std::string::npos) return false;
  body.replace(at, failed.size(), markup);
  return true;
}

std::int64_t WaitAfter(int tries) { return kLinkRetryWaitS[std::min(tries, kLinkRetries - 1)]; }

// A link is due when its time has come, or when its time lies further ahead than any wait:
// the program clock went back (a restart of a sped-up run, a clock set back).
bool IsDue(const PendingLink& link, std::int64_t now) {
  return link.due <= now || link.due - now > kLinkRetryWaitS[kLinkRetries - 1];
}

const char* OutcomeText(RetryOutcome outcome, bool tries_left) {
  switch (outcome) {
    case RetryOutcome::Saved: return "取れた！\r\n";
    case RetryOutcome::NgFile: return "NGファイルだったから保存しないね。\r\n";
    case RetryOutcome::Final: return "もう無いみたい。あきらめるね。\r\n";
    case RetryOutcome::Passing:
      return tries_left ? "まだダメ。また後でね。\r\n" : "何回やってもダメだった。ごめんね、マスター。\r\n";
    case RetryOutcome::NoRoom: return "もう保存できないから、後回しね。\r\n";
    case RetryOutcome::Stopped: return "中断\r\n";
  }
  return "\r\n";
}

std::string TryLine(const PendingLink& link, bool last) {
  const std::string count = NumberText(link.tries + 1) + "/" + NumberText(kLinkRetries);
  return std::string(last ? "　最後にもう一回" : "　取れなかった画像をもう一回") + "(" + count + ")：" + link.written +
         "...";
}

// The visit may still fetch: time is left and no disk bound was met.
bool BudgetLeft() {
  VisitBudget* budget = VisitBudget::Current();
  return !budget || (!budget->EndNote() && budget->RemainingMs() > 0);
}

}  // namespace

void AddPendingLinks(const ThreadFiles& files, std::vector<PendingLink> links) {
  if (links.empty()) return;
  std::vector<PendingLink> list = files.ReadPendingLinks();
  const std::int64_t now = platform::UnixTimeNow();
  for (PendingLink& link : links) {
    // A post converted again after a killed visit brings its links again.
    std::erase_if(list, [&](const PendingLink& l) { return l.post == link.post && l.offset == link.offset; });
    if (list.size() >= kMostPending) break;
    link.tries = 0;
    link.due = now + WaitAfter(0);
    list.push_back(std::move(link));
  }
  SavePendingLinks(files, list);
}

bool ReconcilePendingLinks(std::vector<PendingLink>& links, const std::string& body) {
  std::stable_sort(links.begin(), links.end(), Before);
  std::vector<PendingLink> kept;
  bool changed = false;
  std::int64_t growth = 0;
  int post = 0;
  for (PendingLink link : links) {
    if (link.post != post) {
      post = link.post;
      growth = 0;
    }
    link.offset = static_cast<std::uint32_t>(static_cast<std::int64_t>(link.offset) + growth);
    const std::string failed = FailedLinkMarkup(link.written);
    if (Locate(body, link, failed) != std::string::npos) {
      changed |= growth != 0;
      kept.push_back(std::move(link));
      continue;
    }
    changed = true;
    for (const std::string& came : CameLinkMarkups(link)) {
      if (Locate(body, link, came) == std::string::npos) continue;
      growth += static_cast<std::int64_t>(came.size()) - static_cast<std::int64_t>(failed.size());
      break;
    }
  }
  links = std::move(kept);
  return changed;
}

void RetryPendingLinks(const ThreadFiles& files) {
  std::vector<PendingLink> links = files.ReadPendingLinks();
  if (links.empty()) return;
  std::optional<TrackedThreadRecord> record = files.ReadRecordLocked();
  if (!record) {
    // Nothing is tried for a thread whose record is gone.
    SavePendingLinks(files, {});
    return;
  }
  if (ReconcilePendingLinks(links, record->body)) SavePendingLinks(files, links);
  const std::string folder = record->header.folder;
  record.reset();

  const std::int64_t now = platform::UnixTimeNow();
  // By file name, which is the link's own in its thread: offsets move as links come.
  std::vector<std::string> chosen;
  std::set<std::string> hosts;
  for (const PendingLink& link : links) {
    if (static_cast<int>(chosen.size()) >= kLinkRetriesPerVisit) break;
    if (!IsDue(link, now) || !hosts.insert(LinkHost(link.written)).second) continue;
    chosen.push_back(link.name);
  }

  Shown().LinkedFilesAhead(static_cast<int>(chosen.size()));
  bool came = false;
  for (const std::string& name : chosen) {
    if (!BudgetLeft()) break;
    auto it = std::find_if(links.begin(), links.end(), [&](const PendingLink& l) { return l.name == name; });
    if (it == links.end()) continue;
    const PendingLink link = *it;
    Log(TryLine(link, false));
    const RetryResult r = RetryPendingLink(link, folder);
    bool tries_left = true;
    if (r.outcome == RetryOutcome::Saved || r.outcome == RetryOutcome::NgFile) {
      // The record first: a kill before the list is written leaves an entry the next
      // reading finds come.
      TrackedRecordTransaction stored(files, RecordRead::Whole);
      if (!stored) return;
      if (Apply(stored.body(), link, r.markup)) {
        stored.CommitWhole();
        came = true;
      }
      ShiftAfter(links, link,
                 static_cast<std::int64_t>(r.markup.size()) -
                     static_cast<std::int64_t>(FailedLinkMarkup(link.written).size()));
      links.erase(it);
    } else if (r.outcome == RetryOutcome::Final) {
      links.erase(it);
    } else if (r.outcome == RetryOutcome::Passing) {
      it->tries += 1;
      tries_left = it->tries < kLinkRetries;
      if (tries_left) it->due = platform::UnixTimeNow() + WaitAfter(it->tries);
      else links.erase(it);
    }
    Log(OutcomeText(r.outcome, tries_left));
    TellWhy(r);
    if (r.outcome == RetryOutcome::NoRoom || r.outcome == RetryOutcome::Stopped) break;
    SavePendingLinks(files, links);
  }
  if (came) {
    TrackedRecordTransaction stored(files, RecordRead::Whole);
    if (stored) WriteThreadPage(stored.header(), stored.body(), PAGE_BE);
  }
}

void LastTryOfPendingLinks(const ThreadFiles& files, TrackedThreadRecord& record) {
  std::vector<PendingLink> links = files.ReadPendingLinks();
  if (links.empty()) return;
  // The visit read the header only; the final page is written from the body patched here.
  if (record.body.empty())
    if (std::optional<TrackedThreadRecord> whole = files.ReadRecordLocked()) record.body = std::move(whole->body);
  ReconcilePendingLinks(links, record.body);
  const std::string folder = record.header.folder;
  // From the last link backwards, so the offsets of those still to come stay as they are.
  Shown().LinkedFilesAhead(static_cast<int>(links.size()));
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    if (!BudgetLeft()) break;
    Log(TryLine(*it, true));
    const RetryResult r = RetryPendingLink(*it, folder);
    if (r.outcome == RetryOutcome::Saved || r.outcome == RetryOutcome::NgFile) Apply(record.body, *it, r.markup);
    Log(OutcomeText(r.outcome, false));
    TellWhy(r);
    if (r.outcome == RetryOutcome::NoRoom || r.outcome == RetryOutcome::Stopped) break;
  }
}

}  // namespace pio
