/*
 * Finds and tracks the next part of a tracked thread. FollowSeries reads the part chain under
 * g_chain_mu and skips a thread already recorded as a predecessor. It then asks FindNextPart for a
 * candidate: first a link in the dat whose title, from the subject list or from up to three
 * fetched pages, reads as a later part, then a newer subject-list key with a next-part title. A
 * candidate that is found is registered, its pair is appended to the chain file and an alert is
 * raised. FollowedPart reads the same chain under the same lock.
 */
#include "patrol/follow_series.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "boards/board_address.h"
#include "boards/part_chain.h"
#include "boards/register_thread_by_address.h"
#include "boards/search.h"
#include "boards/thread_folder.h"
#include "net/answer_outcome.h"
#include "net/http.h"
#include "net/url_forms.h"
#include "patrol/alerts.h"
#include "patrol/next_part.h"
#include "runtime/runtime.h"
#include "store/data_file.h"
#include "store/follow_settings.h"
#include "store/tracked_list.h"

namespace pio {
namespace {

// Thread pages read for the titles of linked threads the subject list does not hold.
constexpr int kTitleFetches = 3;

// Serializes reading and appending the part chain, so two calls cannot both find and record a
// successor between one read and its write.
std::mutex g_chain_mu;

bool InChain(const std::vector<std::pair<std::string, std::string>>& chain, const std::string& url) {
  for (const auto& [before, after] : chain)
    if (before == url || after == url) return true;
  return false;
}

// The board's subject list as key -> title; empty when it cannot be had.
std::map<std::string, std::string> SubjectTitles(const std::string& thread_url) {
  std::map<std::string, std::string> titles;
  HttpAnswer answer;
  if (!HttpFetchAnswer(BoardUrlOf(thread_url) + "subject.txt", answer, FetchKind::SubjectList) ||
      OutcomeOf(RequestKind::SubjectList, answer.status) != AnswerOutcome::Content) {
    LogFailureReason("subject 取得失敗", answer.reason);
    return titles;
  }
  const std::string& list = answer.body;
  // Each line is parsed, the last one too when it lacks a '\n'; lines ParseSubjectLine rejects are
  // skipped, and a duplicate key keeps its first title.
  for (std::size_t from = 0; from < list.size();) {
    std::size_t lf = list.find('\n', from);
    if (lf == std::string::npos) lf = list.size();
    SubjectLine line;
    if (ParseSubjectLine(list.substr(from, lf - from), line)) titles.emplace(line.key, line.title);
    from = lf + 1;
  }
  return titles;
}

struct NextPart {
  std::string url, title;
};

std::optional<NextPart> FindNextPart(const TrackedThreadHeader& header, const std::string& dat,
                                     const std::vector<std::pair<std::string, std::string>>& chain) {
  const std::string& url = header.thread_url;
  const std::map<std::string, std::string> subjects = SubjectTitles(url);
  int fetches = 0;
  for (const std::string& link : LaterThreadLinks(dat, url)) {
    if (InChain(chain, link) || !HasPlainThreadNames(link)) continue;
    std::optional<std::string> title;
    if (auto it = subjects.find(KeyOf(link)); it != subjects.end()) title = it->second;
    else if (fetches++ < kTitleFetches) title = FetchThreadPageTitle(link);
    if (title && IsLaterPartTitle(header.title, *title)) return NextPart{link, *title};
  }
  const std::string key = KeyOf(url);
  for (const auto& [candidate_key, title] : subjects) {
    // std::map iterates keys in ascending string order, so the first match is the smallest
    // qualifying key not already in the chain.
    if (!IsPlainThreadKey(candidate_key) || !IsNewerKey(candidate_key, key)) continue;
    if (!IsNextPartTitle(header.title, title)) continue;
    const std::string candidate = ThreadUrlOf(BoardUrlOf(url), candidate_key);
    if (!InChain(chain, candidate)) return NextPart{candidate, title};
  }
  return std::nullopt;
}

}  // namespace

std::string FollowedPart(const std::string& thread_url) {
  std::lock_guard<std::mutex> lock(g_chain_mu);
  for (const auto& [before, after] : ReadPartChain())
    if (before == thread_url) return after;
  return std::string();
}

bool FollowSeries(const TrackedThreadHeader& header, const std::string& dat) {
  if (!CurrentFollowSettings().follow) return false;
  std::lock_guard<std::mutex> lock(g_chain_mu);
  bool cut = false;
  const std::vector<std::pair<std::string, std::string>> chain = ReadPartChain(&cut);
  for (const auto& link : chain)
    if (link.first == header.thread_url) return false;
  const std::optional<NextPart> next = FindNextPart(header, dat, chain);
  if (!next) return false;
  // Only a result of 1 counts as newly added; any other result falls to the IsTracked check below.
  const bool added = RegisterThreadByAddress(next->url) == 1;
  // A next part the user tracks already is followed all the same; one whose page could not be
  // read is looked for again at the thread's next turn.
  if (!added && !IsTracked(next->url)) return false;
  // When ReadPartChain set `cut`, a line end is written first, ahead of the tab-separated pair.
  const std::string line = (cut ? "\n" : "") + header.thread_url + "\t" + next->url + "\n";
  if (!WriteDataFile(FOLDER_CACHE, kPartChainFile, line, 1)) LogFileFailure("次スレ記録書き込み失敗");
  // A successor that was already tracked is recorded in the chain but gets no log line or alert,
  // and the call returns false.
  if (!added) return false;
  AppendLog("【" + header.title + "】の次スレ、【" + next->title + "】を見つけたよ。追いかけるね♪\r\n");
  Alert alert;
  alert.kind = AlertKind::NextPart;
  alert.board = header.board_name;
  alert.title = header.title;
  alert.next_title = next->title;
  RaiseAlert(alert);
  return true;
}

}  // namespace pio
