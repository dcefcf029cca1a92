/*
 * Names a newly registered thread: its title is read from the thread's first-post page, and its
 * save folder is derived from that title. FetchThreadPageTitle fetches the page, checks the
 * answer's outcome, cuts out the title with ThreadPageTitle and rejects board pages for departed
 * threads with IsGoneThreadTitle. FolderForTitle fits the title to the record's folder field and
 * asks NextPartNumber for a free part number.
 */
#include "boards/thread_folder.h"

#include "net/answer_outcome.h"
#include "net/http.h"
#include "runtime/runtime.h"
#include "store/folder_names.h"
#include "store/sjis.h"
#include "store/tracked_thread.h"

namespace pio {

std::string FolderForTitle(const std::string& title) {
  const std::size_t capacity = TrackedThreadHeader::kFolderCapacity;
  std::string base = CutAtCharBoundary(title, capacity);
  int n = NextPartNumber(base);
  // Zero means the cut title is free as it stands.
  if (n == 0) return base;
  std::string suffix = "Part_" + std::to_string(n);
  if (base.size() + suffix.size() > capacity) {
    // A cut name may belong to another folder already: look for a free number again.
    base = CutAtCharBoundary(base, capacity - suffix.size() - 1);
    n = NextPartNumber(base);
    if (n == 0) return base;
    suffix = "Part_" + std::to_string(n);
  }
  return base + suffix;
}

std::optional<std::string> ThreadPageTitle(const std::string& page) {
  static const std::string open = "<title>", close = "</title>";
  std::size_t begin = page.find(open);
  if (begin == std::string::npos) return std::nullopt;
  begin += open.size();
  std::size_t end = page.find(close, begin);
  if (end == std::string::npos) return std::nullopt;
  return page.substr(begin, end - begin);
}

bool IsGoneThreadTitle(const std::string& title) {
  // Leading blanks are skipped; an empty or all-blank title is never taken for a gone thread.
  const std::size_t start = title.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return false;
  for (const std::string prefix : {"html化待ち", "隊長！過去ログ倉庫に"})
    if (title.compare(start, prefix.size(), prefix) == 0) return true;
  return false;
}

std::optional<std::string> FetchThreadPageTitle(const std::string& thread_url) {
  // The thread address ends in a slash, so appending "1" asks for the first-post page.
  HttpAnswer answer;
  if (!HttpFetchAnswer(thread_url + "1", answer, FetchKind::ThreadPage) ||
      OutcomeOf(RequestKind::FirstPostPage, answer.status) != AnswerOutcome::Content) {
    LogFailureReason("スレタイ取得失敗", answer.reason);
    return std::nullopt;
  }
  std::optional<std::string> title = ThreadPageTitle(answer.body);
  if (!title) LogFailureReason("スレタイ取得失敗", answer.reason + ", no title in the page");
  // The board software answers 200 for a thread that has already left its board: tracked,
  // it would be dropped at the first visit.
  if (title && IsGoneThreadTitle(*title)) {
    LogFailureReason("スレタイ取得失敗", answer.reason + ", the page of a thread that has left its board");
    return std::nullopt;
  }
  return title;
}

}  // namespace pio
