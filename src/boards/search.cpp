// TainakaRitsu's pass over the registered boards: subject lists in, new tracked threads out.
#include "boards/search.h"

#include <map>
#include <optional>
#include <set>

#include "boards/board_address.h"
#include "boards/board_jobs.h"
#include "boards/thread_folder.h"
#include "net/answer_outcome.h"
#include "net/http.h"
#include "net/url_forms.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "runtime/activity.h"
#include "runtime/download_back_off.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "store/board_record.h"
#include "store/data_file.h"
#include "store/fixed_record.h"
#include "store/record_files.h"
#include "store/records.h"
#include "store/text.h"
#include "store/tracked_list.h"

namespace pio {
namespace {

constexpr std::uint32_t kMinimumPassInterval = 60000;

// A list's date is sent back as If-Modified-Since, and a server answers 304 while its list is
// dated no later than that: a date ahead of the clock (a server clock set wrong, a file dated
// in the future) would hide every new thread until that day. Such a date is neither
// kept nor sent. A day's margin lets a server clock that is merely off, or a date sent in
// local time as if it were GMT, still spare the unchanged list.
constexpr std::int64_t kServerClockMargin = 86400;

bool BelievableServerTime(std::int64_t seconds) {
  return seconds >= 0 && seconds <= platform::UnixTimeNow() + kServerClockMargin;
}

// A list over its size bound or past its deadline is asked for again an hour later at the
// earliest, per board.
DownloadBackOff g_held_lists(3600000);

void Say(const std::string& text) { AppendPaneLog(PANE_TAINAKARITSU, text); }

std::vector<std::string> BoardRecordNames() { return platform::ListFilesWithSuffix("Cache", ".ita"); }

// The whole line around byte position m (1-based): from the byte after the previous LF up to
// and including the next LF (or the end of the text). `end` is set to the line's end (0-based,
// one past its LF).
std::string LineAround(const std::string& text, int m, std::size_t& end) {
  std::size_t pos = static_cast<std::size_t>(m - 1);
  std::size_t begin = pos == 0 ? 0 : text.rfind('\n', pos - 1);
  begin = (begin == std::string::npos || pos == 0) ? 0 : begin + 1;
  end = text.find('\n', pos);
  end = end == std::string::npos ? text.size() : end + 1;
  return text.substr(begin, end - begin);
}

bool LineMatches(const std::string& line, const BoardRecord& board) {
  for (std::size_t i = 1; i < board.keywords.size(); ++i) {
    const std::string& keyword = board.keywords[i];
    if (!keyword.empty() && InStr(1, line, keyword) == 0) return false;
  }
  for (const std::string& ng : board.ng_words) {
    if (!ng.empty() && InStr(1, line, ng) != 0) return false;
  }
  return true;
}

// Starts tracking one found thread; false when it is already tracked.
bool TrackFoundThread(const SubjectLine& found, const std::string& board_file, const BoardRecord& board) {
  // The key names the thread's raw dat copy: a line whose key could not be a file name is
  // not a thread of this board.
  if (!IsPlainThreadKey(found.key)) return false;
  std::string address = ThreadUrlOf(board.board_url, found.key);
  TrackedClaim claim(address);
  if (!claim) return false;

  TrackedThreadRecord record;
  TrackedThreadHeader& h = record.header;
  h.thread_url = address;
  h.title = TrackedThreadHeader::Fitted(found.title, TrackedThreadHeader::kTitleCapacity);
  h.link_file = board_file;
  h.dat_url = DatUrlOf(address);
  h.folder = FolderForTitle(h.title);
  h.board_name = board.board_title;
  h.origin = ThreadOrigin::Search;
  if (!WriteTrackedRecord(RecordStamp() + ".cch", record)) LogFileFailure("記録書き込み失敗");
  claim.Finish();
  PostToWorker(Worker::NagatoYuki, TM_TRACKED_COUNT, 1);
  return true;
}

int SearchBoard(const std::string& board_file, const BoardRecord& board) {
  const std::string& first = board.keywords[0];
  if (first.empty()) return 0;  // an empty keyword would match at every byte
  std::optional<std::string> cache_name = SubjectCacheName(board.board_url);
  if (!cache_name) return 0;
  std::optional<std::string> cache = ReadDataFile(FOLDER_CACHE, *cache_name);
  if (!cache) return 0;

  int found = 0;
  for (int start = 1;;) {
    int m = InStr(start, *cache, first);
    if (m == 0) break;
    std::size_t line_end = 0;
    std::string line = LineAround(*cache, m, line_end);
    SubjectLine parsed;
    if (LineMatches(line, board) && ParseSubjectLine(line, parsed) && TrackFoundThread(parsed, board_file, board)) {
      ++found;
      platform::SleepMs(1);
    }
    // A later match in this line would give the same line, and its thread is tracked by now
    // or was refused: go on after the line, so a hostile one-line list costs one pass.
    start = static_cast<int>(line_end) + 1;
  }
  return found;
}

// Set once the first pass has run; the first request after start always runs.
std::optional<std::uint32_t> g_last_pass_tick;

}  // namespace

bool ParseSubjectLine(const std::string& line, SubjectLine& out) {
  std::size_t dot = line.find('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::size_t separator = line.find("<>", dot);
  if (separator == std::string::npos) return false;
  std::size_t title_start = line.find('>', dot) + 1;
  std::size_t paren = line.rfind('(');
  if (paren == std::string::npos || paren < title_start) return false;
  // The service writes " (count)"; drop that space only, so a title is never split inside a
  // double-byte character when the space is missing.
  std::size_t title_end = paren;
  if (title_end > title_start && line[title_end - 1] == ' ') --title_end;
  out.key = line.substr(0, dot);
  out.title = line.substr(title_start, title_end - title_start);
  return true;
}

void DownloadSubjects() {
  std::vector<std::string> names = BoardRecordNames();
  if (names.empty()) return;
  Say("　subjectのダウンロード中...");
  std::vector<std::pair<std::string, BoardRecord>> boards;
  std::map<std::string, std::set<std::string>> boards_by_cache;
  for (const std::string& name : names) {
    std::optional<BoardRecord> board = ReadTypedRecord<BoardRecord>(name);
    if (!board) continue;
    std::string board_url = board->board_url;
    if (std::optional<std::string> cache_name = SubjectCacheName(board_url))
      boards_by_cache[*cache_name].insert(board_url);
    boards.emplace_back(board_url, *board);
  }
  std::set<std::string> done;
  std::vector<std::string> held_told;  // titles of the boards held back for the first time
  for (const auto& [board_url, board] : boards) {
    if (!done.insert(board_url).second) continue;  // several records may register one board
    std::optional<std::string> cache_name = SubjectCacheName(board_url);
    if (!cache_name) continue;
    const std::uint32_t now = platform::TickCount();
    bool first_hold = false;
    if (g_held_lists.Held(board_url, now, first_hold)) {
      const std::string& title = board.board_title;
      if (first_hold) held_told.push_back(title.empty() ? board_url : title);
      continue;
    }
    // The cache's time is the server's Last-Modified of the list it holds; asking with it lets
    // an unchanged list answer 304 and the search run on the cache. A cache that two boards
    // share holds the other board's list as often as not, so it is never used as a condition.
    std::optional<std::int64_t> since;
    if (boards_by_cache[*cache_name].size() == 1) since = ServerTimeOfDataFile(FOLDER_CACHE, *cache_name);
    if (since && !BelievableServerTime(*since)) since.reset();  // kept earlier, or the clock went back
    HttpAnswer answer;
    const bool answered = HttpFetchIfModified(board.subject_url, since.value_or(-1), answer, FetchKind::SubjectList);
    g_held_lists.Note(board_url, answer.failure, now);
    // The pass goes on with the list it has; only the reason is told.
    if (!answered) {
      LogFailureReason("subject 取得失敗", answer.reason);
      continue;
    }
    // The status first: a 304 keeps the list held, an error page never replaces it.
    const AnswerOutcome outcome = OutcomeOf(RequestKind::SubjectList, answer.status);
    if (since && outcome == AnswerOutcome::NotModified) continue;
    if (outcome != AnswerOutcome::Content) {
      LogFailureReason("subject 取得失敗", answer.reason);
      continue;
    }
    if (answer.body.find("<>") == std::string::npos) {
      LogFailureReason("subject 取得失敗", answer.reason + ", no thread list");
      continue;
    }
    if (!ReplaceDataFile(FOLDER_CACHE, *cache_name, answer.body)) {
      LogFileFailure("subject 書き込み失敗");
    } else if (BelievableServerTime(answer.last_modified) &&
               !SetServerTimeOfDataFile(FOLDER_CACHE, *cache_name, answer.last_modified)) {
      LogFileFailure("subject 日付設定失敗");
    }
  }
  Say("完了\r\n");
  for (const std::string& title : held_told)
    AppendPaneLog(PANE_TAINAKARITSU,
                  "　【" + title + "】のsubject、大きすぎるか遅すぎる。1時間は読みに行かないよ。\r\n",
                  LineWeight::Warning);
}

int SearchNewThreads() {
  std::vector<std::string> names = BoardRecordNames();
  if (names.empty()) return 0;
  Say("　新スレ検索中...");
  int found = 0;
  for (const std::string& name : names) {
    std::optional<BoardRecord> board = ReadTypedRecord<BoardRecord>(name);
    if (board) found += SearchBoard(name, *board);
  }
  Say("完了\r\n　");
  if (found >= 1) AppendPaneLog(PANE_TAINAKARITSU, NumberText(found) + "本の新着スレッド\r\n", LineWeight::Work);
  else Say("新着スレなし\r\n");
  return found;
}

void RunSearchPass() {
  Say("仕事するよ！\r\n");
  std::uint32_t now = platform::TickCount();
  if (g_last_pass_tick && now - *g_last_pass_tick < kMinimumPassInterval) {
    Say("　残念、過剰なリロードは禁止。\r\n");
  } else {
    g_last_pass_tick = now;
    DownloadSubjects();
    int found = SearchNewThreads();
    NoteSearchPass(SearchPassNote{0, static_cast<int>(BoardRecordNames().size()), found, false});
    Say("終わった！\r\n");
    return;
  }
  NoteSearchPass(SearchPassNote{0, 0, 0, true});
  Say("終わった！\r\n");
}

}  // namespace pio
