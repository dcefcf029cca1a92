// IzumiKonata's patrol: one tracked thread per TM_WORK, from the size check to the page.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "net/answer_outcome.h"
#include "net/http.h"
#include "patrol/alerts.h"
#include "patrol/convert.h"
#include "patrol/dat_delta.h"
#include "patrol/fallen_answer.h"
#include "patrol/follow_series.h"
#include "patrol/link_retry.h"
#include "patrol/patrol.h"
#include "patrol/patrol_jobs.h"
#include "patrol/resync.h"
#include "patrol/thread_page.h"
#include "patrol/visit_budget.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "runtime/activity.h"
#include "runtime/download_back_off.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/show_port.h"
#include "store/data_file.h"
#include "store/folder_names.h"
#include "store/follow_settings.h"
#include "store/page_end.h"
#include "store/pending_links.h"
#include "store/record_files.h"
#include "store/record_transaction.h"
#include "store/settings.h"
#include "store/thread_files.h"
#include "store/tracked_list.h"

namespace pio {

namespace {

constexpr std::uint32_t kReadIntervalMs = 300000;
constexpr std::uint32_t kVisitLimitMs = 600000;
// Past this many posts a thread's next part is looked for; a thread ends at 1000.
constexpr int kNearTheEnd = 950;
constexpr int kThreadEnd = 1000;

// What the patrol says during the visit under way, for the status's last visit.
thread_local std::string* t_visit_words = nullptr;

void Log(const std::string& text, LineWeight weight = LineWeight::Bookkeeping) {
  if (t_visit_words) *t_visit_words += text;
  AppendPaneLog(PANE_IZUMIKONATA, text, weight);
}

// Gathers the visit's words from its construction and notes them, on one line, at its end.
class VisitNoteScope {
 public:
  explicit VisitNoteScope(std::string title) : title_(std::move(title)) { t_visit_words = &words_; }
  ~VisitNoteScope() {
    t_visit_words = nullptr;
    // The log's lines, each without its indent, joined by spaces.
    const std::string indent = "　";
    std::string line;
    std::size_t from = 0;
    while (from < words_.size()) {
      std::size_t end = words_.find('\n', from);
      std::string piece = words_.substr(from, end == std::string::npos ? std::string::npos : end - from);
      while (piece.rfind(indent, 0) == 0) piece.erase(0, indent.size());
      if (!piece.empty() && piece.back() == '\r') piece.pop_back();
      if (!piece.empty()) line += (line.empty() ? "" : " ") + piece;
      if (end == std::string::npos) break;
      from = end + 1;
    }
    NotePatrolVisit(title_, line);
  }

 private:
  std::string title_, words_;
};

// The enumeration over Cache\*.cch. A snapshot of the names stands for the directory handle;
// names whose file is gone by the time their turn comes are passed over.
struct Enumeration {
  bool open = false;
  std::vector<std::string> names;
  std::size_t index = 0;
};
thread_local Enumeration g_enumeration;

void OpenEnumeration() {
  g_enumeration.names = platform::ListFilesWithSuffix("Cache", ".cch");
  g_enumeration.index = 0;
  g_enumeration.open = !g_enumeration.names.empty();
}

std::optional<std::string> NextRecordName() {
  Enumeration& e = g_enumeration;
  if (e.open) {
    ++e.index;
    while (e.index < e.names.size() && !platform::FileExists(DataPath(FOLDER_CACHE, e.names[e.index]))) ++e.index;
  }
  if (!e.open || e.index >= e.names.size()) OpenEnumeration();
  if (!e.open) return std::nullopt;
  return e.names[e.index];
}

// Takes over the fields other threads may have changed since the visit read the record: the
// list deletion sets stop_flag, a board move rewrites the addresses, a forced registration
// takes the record over for the user.
void MergeConcurrentChanges(TrackedThreadHeader& ours, const TrackedThreadHeader& current) {
  ours.thread_url = current.thread_url;
  ours.dat_url = current.dat_url;
  ours.board_name = current.board_name;
  ours.link_file = current.link_file;
  ours.origin = current.origin;
  if (current.stop_flag) ours.stop_flag = true;
}

// The dat text a visit converts, and how many of its first bytes the dat copy already holds.
// A visit that read only the copy's last line holds the dat from that line on: `text` starts
// at byte `base`, after `base_lines` whole lines.
struct DatText {
  std::string text;
  std::size_t base = 0;
  int base_lines = 0;
  std::size_t kept = 0;
  // The saved posts are the first lines of `text`: it is the dat copy and what the server added.
  bool continues_copy = false;
  // The copy, when `text` does not continue it.
  std::optional<std::string> copy;

  std::size_t size() const { return base + text.size(); }
  // Whole lines in the dat.
  std::int64_t Lines() const { return base_lines + std::count(text.begin(), text.end(), '\n'); }
};

// Stores the dat copy, noting in the record's .end file what it holds now.
void StoreCopyOf(TrackedRecordTransaction& record, const DatText& dat) {
  if (!record.StoreDatCopy(dat.text, dat.base, dat.kept, dat.Lines())) LogFileFailure("datコピー書き込み失敗");
}

// Keeps a visit that changed no post: its read time goes into the header the file holds now,
// rewritten in place, so changes other threads made meanwhile stay and the body is never read.
// Then the dat copy. A record that is gone meanwhile stays gone.
void StoreReadTick(const ThreadFiles& files, std::uint32_t tick, const DatText* dat = nullptr) {
  TrackedRecordTransaction record(files, RecordRead::Header);
  if (!record) return;
  record.header().last_read_tick = tick;
  // A header of another size: the record is rewritten whole in the current layout.
  if (!record.CommitHeaderOrWhole() && !record) return;
  if (!dat) return;
  StoreCopyOf(record, *dat);
  record.CommitPageEnd();
}

// Where the page written now has its parts, or that it is not known.
void NotePlace(PageEnd& end, const std::optional<PagePlace>& place) {
  end.ForgetPage();
  if (!place) return;
  end.head = static_cast<std::int64_t>(place->head);
  end.body = static_cast<std::int64_t>(place->body);
  end.shape = place->shape;
}

// The record body's last bytes a page grown in place must hold before its end.
constexpr std::size_t kBodyTailCheck = 4096;

// Stores a conversion under the record's lock: `converted.body` holds only the posts this visit
// converted, which follow the posts from `converted_from` on. When the page end file knows
// where the live page's end begins, the page grows in place (GrowThreadPage) and the stored body
// is never read; otherwise it is read, once, for a whole page. Then the new posts are appended
// to the record with the header rewritten in place as the commit point (the whole record is
// replaced when the file is not in that shape), then the dat copy and, last, the page end file.
// A record that is gone, or whose post count moved meanwhile, is left as it is: the next visit
// converts again.
void StoreConversion(const ThreadFiles& files, TrackedThreadRecord converted, int converted_from, const DatText& dat) {
  TrackedRecordTransaction record(files, RecordRead::Header);
  if (!record || record.header().res_count != converted_from) return;
  MergeConcurrentChanges(converted.header, record.header());
  const std::int32_t stored_length = record.header().body_length;
  // Only a file in the current layout takes posts at its end.
  const bool current = record.header().HasCurrentSize() && stored_length >= 0;
  record.header() = std::move(converted.header);
  record.header().body_length = stored_length;
  const PageEnd& end = record.page_end();
  std::optional<PagePlace> place;
  if (current && end.KnowsPage() && end.body == stored_length) {
    if (std::optional<std::string> tail = record.StoredBodyTail(kBodyTailCheck))
      place = GrowThreadPage(record.header(),
                             PagePlace{static_cast<std::size_t>(end.head), static_cast<std::size_t>(end.body),
                                       static_cast<std::uint32_t>(end.shape)},
                             *tail, converted.body);
  }
  if (place) {
    record.CommitAdded(converted.body);
  } else {
    if (!record.ReadBody()) return;
    record.body() += converted.body;
    record.ForgetPagePlace();
    place = WriteThreadPage(record.header(), record.body(), PAGE_BE);
    record.CommitAppend();
  }
  NotePlace(record.page_end(), place);
  StoreCopyOf(record, dat);
  record.CommitPageEnd();
}

// Stores a re-synced conversion under the record's lock: `resynced.body` is the whole body now.
// The page, then the record rewritten whole, then the copy replaced by the server's dat: a
// kill before the record leaves the old record and copy, and the next visit re-syncs again.
// A record that is gone, or whose post count moved meanwhile, is left as it is.
void StoreResync(const ThreadFiles& files, TrackedThreadRecord resynced, int converted_from, const DatText& dat) {
  TrackedRecordTransaction record(files, RecordRead::Header);
  if (!record || record.header().res_count != converted_from) return;
  MergeConcurrentChanges(resynced.header, record.header());
  record.header() = std::move(resynced.header);
  record.body() = std::move(resynced.body);
  record.ForgetPagePlace();
  const std::optional<PagePlace> place = WriteThreadPage(record.header(), record.body(), PAGE_BE);
  // The old copy stays with the old record.
  if (!record.CommitWhole()) return;
  NotePlace(record.page_end(), place);
  StoreCopyOf(record, dat);
  record.CommitPageEnd();
}

// Names the save folder a first conversion chose in the stored header at once, before any
// picture goes into it, so a visit killed from here on finds that folder again.
void RecordChosenFolder(const ThreadFiles& files, const TrackedThreadHeader& header) {
  TrackedRecordTransaction record(files, RecordRead::Header);
  if (!record || !record.header().HasCurrentSize()) return;
  record.header().folder = header.folder;
  record.CommitHeader();
}

// Ends the tracking: the final page (only when posts were converted, so a folder never made
// by this thread is never written; the body is read for it here), then the record and, for a
// thread the user registered, its registration record. A thread that ends before any post
// reached a page takes the folder its unfinished first visit left with it. Returns the header
// the ending was based on; none when `page_mode` is SKIP and the stored record is no longer
// marked to stop (a forced registration took it over since the visit read it).
std::optional<TrackedThreadHeader> EndTracking(const ThreadFiles& files, TrackedThreadRecord& record, int page_mode) {
  TrackedRecordTransaction stored(files, RecordRead::Whole);
  if (stored && page_mode == PAGE_SKIP && !stored.header().stop_flag) return std::nullopt;
  if (stored) {
    MergeConcurrentChanges(record.header, stored.header());
    // A body already read holds the last try of the pending links; otherwise the stored one.
    if (record.body.empty()) record.body = std::move(stored.body());
    // The final page is no live page to grow.
    stored.ForgetPagePlace();
    if (record.header.res_count > 0) WriteThreadPage(record.header, record.body, page_mode);
  }
  if (record.header.res_count == 0) RemoveUnfinishedFolder(record.header);
  stored.Delete();
  if (record.header.origin == ThreadOrigin::User) {
    const std::string& link_file = record.header.link_file;
    if (IsPlainName(link_file)) DeleteDataFile(FOLDER_CACHE, link_file);
  }
  return record.header;
}

// An alert about the thread of `header` (and its post `post`, when not 0); the page's anchor is
// the post number's own id.
Alert AlertAbout(AlertKind kind, const TrackedThreadHeader& header, int post = 0) {
  Alert alert;
  alert.kind = kind;
  alert.board = header.board_name;
  alert.title = header.title;
  alert.post = post;
  alert.page = DataPath(FOLDER_SAVE, header.folder + "\\index.html") + (post ? "#n" + std::to_string(post) : "");
  return alert;
}

// The alerts of a conversion: replies to the user's posts and alert words among the posts
// after `converted_from` (none on a thread's first reading, whose posts are all old news), and
// the thread passing 950 posts.
void RaisePostAlerts(const ThreadFiles& files, const TrackedThreadHeader& header, const DatText& dat,
                     int converted_from) {
  const FollowSettings settings = CurrentFollowSettings();
  if (!settings.alerts) return;
  if (converted_from > 0) {
    // The copy, stored by now, holds the posts before the new part; read only when a new post
    // answers one of them.
    auto whole = [&] { return files.ReadDatCopy().value_or(std::string()); };
    for (const Alert& found :
         PostAlerts(dat.text, dat.base_lines, converted_from, OwnPostName(), settings.alert_words, whole)) {
      Alert alert = AlertAbout(found.kind, header, found.post);
      alert.name = found.name;
      alert.text = found.text;
      alert.word = found.word;
      RaiseAlert(alert);
    }
  }
  if (converted_from < kNearTheEnd && header.res_count >= kNearTheEnd)
    RaiseAlert(AlertAbout(AlertKind::NearEnd, header));
}

void FinishSkipped(const ThreadFiles& files, TrackedThreadRecord& record) {
  ForgetOtherPages(files.record());
  LastTryOfPendingLinks(files, record);
  Log("\r\n　スキップ処理...", LineWeight::Work);
  const std::optional<TrackedThreadHeader> header = EndTracking(files, record, PAGE_SKIP);
  if (!header) {
    Log("取りやめ\r\n");
    return;
  }
  // A thread found by the search keeps its address listed, so the search does not take it again.
  if (header->origin == ThreadOrigin::User) RemoveTracked(header->thread_url);
  PostToWorker(Worker::NagatoYuki, TM_TRACKED_COUNT, 2);
  Log("完了\r\n");
}

void FinishFallen(const ThreadFiles& files, TrackedThreadRecord& record) {
  ForgetOtherPages(files.record());
  // The copy goes with the record; its late posts may name the next part.
  const std::string dat = files.ReadDatCopy().value_or(std::string());
  LastTryOfPendingLinks(files, record);
  Log("　DAT落ちorzファイル片付け...", LineWeight::Notice);
  const TrackedThreadHeader header = *EndTracking(files, record, PAGE_DOWN);
  if (header.origin == ThreadOrigin::User) PostToWorker(Worker::NagatoYuki, TM_REFRESH_LIST);
  RemoveTracked(header.thread_url);
  PostToWorker(Worker::NagatoYuki, TM_TRACKED_COUNT, 2);
  Log("完了\r\n");
  PostToWorker(Worker::NagatoYuki, TM_REFRESH_LIST);
  RaiseAlert(AlertAbout(AlertKind::Fallen, header));
  FollowSeries(header, dat);
}

// What a dat download came to. The status decides before the content, by the answer table:
// content, a thread gone from its board, or a failed download that the next visit's size
// check repeats (a ranged request's "ask for the whole" is left to its caller).
enum class DatOutcome { Content, Fallen, Failed };

DatOutcome DatOutcomeOf(AnswerOutcome judged) {
  switch (judged) {
    case AnswerOutcome::Content: return DatOutcome::Content;
    case AnswerOutcome::Gone: return DatOutcome::Fallen;
    default: return DatOutcome::Failed;
  }
}

// A dat that failed by its size bound or its deadline is tried at most once an hour, per
// record; the first time the hold keeps a visit back it says so, once.
DownloadBackOff g_held_dats(3600000);

// True when the record's dat failed that way less than an hour ago.
bool HeldBack(const ThreadFiles& files, std::uint32_t now) {
  bool first = false;
  const bool held = g_held_dats.Held(files.record(), now, first);
  if (first) Log("　このDAT、大きすぎるか遅すぎる。1時間は読みに行かないよ。\r\n", LineWeight::Warning);
  return held;
}

// Why a dat download failed: the transfer's failure and its words ("HTTP 503").
struct DatFailure {
  HttpFailure failure = HttpFailure::None;
  std::string reason;
};

DatOutcome TooLarge(DatFailure& failure) {
  failure.failure = HttpFailure::TooLarge;
  failure.reason = "over the size limit";
  return DatOutcome::Failed;
}

// The whole dat in one compressed GET.
DatOutcome DownloadWholeDat(const std::string& dat_url, DatText& out, DatFailure& failure) {
  HttpAnswer answer;
  const bool answered = HttpFetchAnswer(dat_url, answer, FetchKind::Dat);
  failure.reason = answer.reason;
  if (!answered) {
    failure.failure = answer.failure;
    return DatOutcome::Failed;
  }
  const DatOutcome outcome = DatOutcomeOf(OutcomeOf(RequestKind::Dat, answer.status));
  if (outcome == DatOutcome::Content) {
    out.text = std::move(answer.body);
    out.kept = 0;
  }
  return outcome;
}

// The whole copy, for an answer that must be compared with all of it.
std::optional<std::string> WholeCopy(const ThreadFiles& files, DatCopyPart& local) {
  if (local.base == 0) return std::move(local.bytes);
  return files.ReadDatCopy();
}

// The dat as the server has it now. With a local copy only what follows it is asked for,
// from the start of the copy's last line; the answer is taken only when it proves that it
// continues the copy (DeltaAfterOverlap). A 200 is the whole file of a server that ignores the
// range only when it starts with the copy: a server that sends just the asked part with a
// 200 is asked again. Any other content answer (416, another start, a multi-part or HTML
// answer) means a whole download. The copy and what is added stay within the dat bound
// (`size_check` above it fails at once). `failure` says why a transfer failed. A delta leaves
// `out` holding the dat from the copy's last line on when only that line was read.
DatOutcome DownloadDat(const ThreadFiles& files, int res_count, const std::string& dat_url, std::int64_t size_check,
                       DatText& out, DatFailure& failure) {
  const std::uint64_t bound = LimitsOf(FetchKind::Dat).max_bytes;
  if (static_cast<std::uint64_t>(size_check) > bound) return TooLarge(failure);
  // From the copy's last line on when no line before it is left to convert; otherwise whole.
  std::optional<DatCopyPart> local = files.ReadDatCopyPart(res_count);
  if (local) {
    const std::size_t from = local->base + OverlapStart(local->bytes);
    HttpAnswer answer;
    const bool answered = HttpFetchRange(dat_url, from, answer, FetchKind::Dat);
    failure.reason = answer.reason;
    if (!answered) {
      failure.failure = answer.failure;
      return DatOutcome::Failed;
    }
    const AnswerOutcome judged = OutcomeOf(RequestKind::RangedDat, answer.status);
    if (judged != AnswerOutcome::Content && judged != AnswerOutcome::AskWhole) return DatOutcomeOf(judged);
    if (answer.status == 200) {
      std::optional<std::string> whole = local->base == 0 ? local->bytes : files.ReadDatCopy();
      if (whole && answer.body.starts_with(*whole)) {
        out.kept = whole->size();
        out.text = std::move(answer.body);
        out.continues_copy = true;
        return DatOutcome::Content;
      }
    }
    const std::string_view overlap = std::string_view(local->bytes).substr(from - local->base);
    if (std::optional<std::string> added = DeltaAfterOverlap(answer, overlap, from, size_check)) {
      if (local->size() + added->size() > bound) return TooLarge(failure);
      out.kept = local->size();
      out.base = local->base;
      out.base_lines = local->base_lines;
      out.text = std::move(local->bytes);
      out.text += *added;
      out.continues_copy = true;
      return DatOutcome::Content;
    }
  }
  const DatOutcome outcome = DownloadWholeDat(dat_url, out, failure);
  if (outcome == DatOutcome::Content && local) {
    if (std::optional<std::string> whole = WholeCopy(files, *local)) {
      out.continues_copy = out.text.starts_with(*whole);
      if (!out.continues_copy) out.copy = std::move(whole);
    }
  }
  return outcome;
}

// Makes `dat` hold the whole dat, its first bytes read from the copy; false when they cannot be.
bool ReadWholeDat(const ThreadFiles& files, DatText& dat) {
  if (dat.base == 0) return true;
  std::optional<std::string> copy = files.ReadDatCopy();
  if (!copy || copy->size() < dat.base) return false;
  copy->resize(dat.base);
  *copy += dat.text;
  dat.text = std::move(*copy);
  dat.base = 0;
  dat.base_lines = 0;
  return true;
}

// When the dat is not the saved copy plus new lines, the saved posts are found in it and the
// body rebuilt in the server's numbering (ResyncSavedPosts); the new posts after them are
// converted as usual. A dat without one whole line is not taken for the thread's state: the
// visit keeps everything as it is. False when the tracking ended.
bool ConvertDownload(const ThreadFiles& files, TrackedThreadRecord& record, DatText& download, std::uint32_t start) {
  TrackedThreadHeader& h = record.header;
  // The raw dat beside the page is appended to only when it holds the dat's first bytes.
  if (download.base > 0 && Settings().write_raw_dat && !RawDatCopyContinues(h, download.text, download.base))
    ReadWholeDat(files, download);
  const std::string& dat = download.text;
  // The record's body is not read for the conversion: the new posts are collected on their own.
  const int converted_from = h.res_count;
  Resync resync;
  if (!download.continues_copy && converted_from > 0) {
    if (dat.find('\n') == std::string::npos) {
      Log("　新レス無かった。\r\n");
      StoreReadTick(files, start);
      return true;
    }
    std::optional<TrackedThreadRecord> saved = files.ReadRecordLocked();
    if (!saved || saved->header.res_count != converted_from) return true;
    resync = ResyncSavedPosts(dat, download.copy ? &*download.copy : nullptr, *saved, files.ReadPendingLinks());
    if (resync.needed) {
      Log("　サーバーでレスが消されてたから、並べ直すね...");
      // A stop while pictures of posts among the saved ones were asked for: the next visit
      // does it again.
      if (StopRequested()) {
        Log("中断--スレッド終了要求を受信\r\n");
        return true;
      }
      Log("完了\r\n");
      record.body = std::move(resync.body);
      h.res_count = static_cast<std::uint16_t>(resync.res_count);
    }
  }
  ConvertResult r = ConvertNewPosts(dat, DatStart{download.base, download.base_lines}, record, start,
                                    [&](const TrackedThreadHeader& chosen) { RecordChosenFolder(files, chosen); });
  if (resync.needed && r.outcome == ConvertOutcome::NothingNew) {
    // The rebuilt body is this visit's conversion.
    r.res_count = resync.res_count;
    r.size_to_store = static_cast<std::int32_t>(download.size());
  }
  switch (r.outcome) {
    case ConvertOutcome::NothingNew:
      if (resync.needed) break;
      // last_dat_size stays, so the next visit downloads again.
      Log("　新レス無かった。\r\n");
      StoreReadTick(files, start, &download);
      return true;
    case ConvertOutcome::FolderMissing: {
      Log("フォルダが無い。中断処理するよ...", LineWeight::Warning);
      TrackedRecordTransaction(files, RecordRead::Header).Delete();
      return false;
    }
    case ConvertOutcome::Converted: Log("完了\r\n"); break;
  }
  Log("　ファイルに書き出し中...");
  // A thread that passes the mark near its end, or reaches its end, in this conversion.
  const bool near_end = (converted_from < kNearTheEnd && r.res_count >= kNearTheEnd) ||
                        (converted_from < kThreadEnd && r.res_count >= kThreadEnd);
  h.header_size = static_cast<std::int32_t>(TrackedThreadHeader::kSize);
  h.res_count = static_cast<std::uint16_t>(r.res_count);
  h.id_mode = r.id_seen || resync.id_seen ? IdMode::WithIds : IdMode::NoIds;
  h.last_read_tick = r.start_tick;
  h.last_dat_size = r.size_to_store;
  h.stop_flag = r.skip;
  const TrackedThreadHeader ended = h;
  if (resync.needed) {
    // The kept posts' waiting links under their new numbers, before the record (a kill
    // between leaves entries that the next reading finds nowhere and drops).
    if (!files.WritePendingLinks(resync.pending)) LogFileFailure("リンク再試行リスト書き込み失敗");
    AddPendingLinks(files, std::move(r.pending));
    StoreResync(files, std::move(record), converted_from, download);
  } else {
    // The list before the record: its entries for posts the record does not hold yet are
    // dropped when read, and those posts bring them again.
    AddPendingLinks(files, std::move(r.pending));
    StoreConversion(files, std::move(record), converted_from, download);
  }
  Log("完了\r\n");
  RaisePostAlerts(files, ended, download, converted_from);
  // The late posts are read from the thread's whole dat: the copy, when the visit held only the
  // new part.
  if (near_end) FollowSeries(ended, download.base == 0 ? dat : files.ReadDatCopy().value_or(std::string()));
  return true;
}

// A 200 answer to the dat download: the dat is converted; the service's page for a fallen
// thread ends the tracking; any other page is a failed download until such pages persist.
// False when the tracking ended.
bool TakeDatAnswer(const ThreadFiles& files, TrackedThreadRecord& record, DatText& download, std::uint32_t start) {
  const DatAnswer answer = ReadDatAnswer(download.text);
  if (answer == DatAnswer::OtherPage && !OtherPagePersists(files.record(), start)) {
    Log("失敗...なんで？\r\n", LineWeight::Warning);
    LogFailureReason("dat 取得失敗", "HTTP 200, a page that does not say the thread fell");
    return true;
  }
  Log("完了\r\n");
  if (answer != DatAnswer::Dat) {
    FinishFallen(files, record);
    return false;
  }
  ForgetOtherPages(files.record());
  return ConvertDownload(files, record, download, start);
}

void VisitRecord(const ThreadFiles& files) {
  // The header alone: the body is read only when posts are converted or a page is written.
  platform::ClearFsFailure();
  std::optional<TrackedThreadHeader> header = files.ReadHeader();
  if (!header) {
    Log("　ファイル読み込みエラー、次回に期待\r\n", LineWeight::Warning);
    const std::string reason = platform::LastFsFailureText();
    LogFailureReason("記録読み込み失敗",
                     reason.empty() ? "Cache\\" + files.record() + ": shorter than its header" : reason);
    return;
  }
  TrackedThreadRecord record;
  record.header = *header;
  const TrackedThreadHeader& h = record.header;
  const std::string title = h.title;
  Log("　" + title + "\r\n", LineWeight::Work);
  VisitNoteScope note(title);
  const std::uint32_t start = platform::TickCount();
  // The visit's time and disk bounds, for its conversion and its retries alike.
  VisitBudget budget(start + kVisitLimitMs);

  if (h.stop_flag) {
    FinishSkipped(files, record);
    return;
  }
  if (start - h.last_read_tick <= kReadIntervalMs && !ThisProgram().debug_mode) {
    Log("　あらー。前に読んでから5分経ってないねぇ・・・\r\n");
    return;
  }
  const std::string dat_url = h.dat_url;
  HttpHeadAnswer head;
  const AnswerOutcome checked =
      HttpSizeCheck(dat_url, head) ? OutcomeOf(RequestKind::SizeCheck, head.status) : AnswerOutcome::Failed;
  // A 404 or 410 ends the thread whatever length its page has: one of the saved size would
  // otherwise read as "unchanged" at every visit.
  if (checked == AnswerOutcome::Gone) {
    FinishFallen(files, record);
    return;
  }
  const std::int64_t size = checked == AnswerOutcome::Content ? head.length : 0;
  if (size <= 0) {
    Log("　DATのサイズ取得失敗。困った\r\n", LineWeight::Warning);
    LogFailureReason("dat サイズ取得失敗", head.reason);
    RetryPendingLinks(files);
    return;
  }
  if (size == h.last_dat_size) {
    Log("　DATのサイズ変化なし。\r\n");
    ForgetOtherPages(files.record());
    StoreReadTick(files, start);
    RetryPendingLinks(files);
    return;
  }

  if (HeldBack(files, start)) return;

  Shown().ThreadInHand(title);
  Log("　datをダウンロード中...");
  DatText dat;
  DatFailure failure;
  const DatOutcome outcome = DownloadDat(files, h.res_count, dat_url, size, dat, failure);
  g_held_dats.Note(files.record(), failure.failure, start);
  bool tracked = true;
  switch (outcome) {
    case DatOutcome::Content: tracked = TakeDatAnswer(files, record, dat, start); break;
    case DatOutcome::Fallen:
      // As the server's HTML answer for a fallen thread: the tracking ends.
      Log("完了\r\n");
      FinishFallen(files, record);
      tracked = false;
      break;
    case DatOutcome::Failed:
      Log("失敗...なんで？\r\n", LineWeight::Warning);
      LogFailureReason("dat 取得失敗", failure.reason);
      break;
  }
  if (tracked) RetryPendingLinks(files);
  Shown().ThreadInHand("-");
}

}  // namespace

void PatrolThread(const std::string& name) {
  Shown().VisitBegins();
  VisitRecord(ThreadFiles(name));
  Shown().VisitEnds();
}

void PatrolNext() {
  Log("さて、宿題するか。\r\n");
  if (std::optional<std::string> name = NextRecordName()) PatrolThread(*name);
  else Log("宿題なかったﾔｯﾀｰ!\r\n");
  Log("終わった！\r\n");
}

void BeginPatrol() {
  // Pending links of a thread whose record is gone are never tried; nor is its page grown.
  RemoveOrphanPendingLists();
  RemoveOrphanPageEnds();
  OpenEnumeration();
}
void RunPatrolJob() { PatrolNext(); }
void EndPatrol() { g_enumeration = Enumeration(); }

}  // namespace pio
