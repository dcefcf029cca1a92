// dat to HTML conversion of a tracked thread's new posts.
#include "patrol/convert.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>

#include "net/url_forms.h"
#include "patrol/linkify.h"
#include "patrol/love_call.h"
#include "patrol/visit_budget.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "runtime/messages.h"
#include "runtime/runtime.h"
#include "runtime/show_port.h"
#include "store/data_file.h"
#include "store/folder_names.h"
#include "store/pending_links.h"
#include "store/record_files.h"
#include "store/settings.h"
#include "store/text.h"
#include "viewer/template_text.h"

namespace pio {

const char* const kFallbackFolder = "ピオの特製フォルダ";

namespace {

constexpr std::uint32_t kVisitLimitMs = 600000;

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string SavePath(const std::string& folder) { return DataPath(FOLDER_SAVE, folder); }

bool SameNameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

// The live page a first visit of this thread wrote just before a kill kept its record from
// counting the posts: its "BE" marker and its link to the thread, both within the page's head.
bool IsOwnFirstPage(const std::string& folder, const std::string& thread_url) {
  // The link follows template pieces 1 and 2, the meta fields, the title and the information
  // text, all within this margin.
  constexpr std::size_t kVariablePart = 2048;
  const std::size_t head = TemplateText(1).size() + TemplateText(2).size() + kVariablePart;
  std::optional<std::string> page = platform::ReadFileHead(SavePath(folder + "\\index.html"), head);
  return page && page->find("<meta Pio-SureMode=\"BE\">") != std::string::npos &&
         page->find("</a>/<a href=\"" + thread_url + "\" target=\"_blank\">このスレを開く</a>") != std::string::npos;
}

enum class PageLeft { None, OwnFirst };

// A folder left by this thread's own first visit, killed before its record counted a post: no
// other thread's record names it, and it holds no page or (when `own_page` allows) only the
// live page of this thread.
bool IsOwnUnfinishedFolder(const std::string& folder, const TrackedThreadHeader& header, PageLeft own_page) {
  const std::string& own_url = header.thread_url;
  if (!platform::DirectoryExists(SavePath(folder))) return false;
  if (platform::FileExists(SavePath(folder + "\\index.html")) &&
      (own_page == PageLeft::None || !IsOwnFirstPage(folder, own_url)))
    return false;
  for (const std::string& name : platform::ListFilesWithSuffix("Cache", ".cch")) {
    // Only the header is read: a long thread's record runs to megabytes.
    std::optional<TrackedThreadHeader> other = ReadTrackedHeader(name);
    if (!other) continue;
    if (other->thread_url == own_url) continue;
    if (SameNameIgnoringAsciiCase(other->folder, folder)) return false;
  }
  return true;
}

// The raw dat's name under Save\ (<folder>\<key>.dat); none when it may not be written there.
std::optional<std::string> RawDatName(const TrackedThreadHeader& header) {
  const std::string& folder = header.folder;
  std::string key = KeyOf(header.thread_url);
  std::string file = key + ".dat";
  // The copy goes only into the thread's own folder, once a conversion has made it.
  if (!IsPlainName(folder) || key.empty() || !IsPlainName(file) || !platform::DirectoryExists(SavePath(folder)))
    return std::nullopt;
  return folder + "\\" + file;
}

// Writes the raw dat (up to its first NUL) beside the page as <key>.dat. A dat given from its
// middle is appended to the file that holds its first bytes.
void WriteRawDatCopy(const std::string& dat, DatStart from, const TrackedThreadHeader& header) {
  AppendPaneLog(PANE_IZUMIKONATA, "　DATを書き出し中...");
  if (std::optional<std::string> name = RawDatName(header)) {
    const std::string text = dat.substr(0, std::strlen(dat.c_str()));
    const bool written = from.base == 0
                             ? ReplaceDataFile(FOLDER_SAVE, *name, text)
                             : RawDatCopyContinues(header, dat, from.base) &&
                                   WriteDataFileTail(FOLDER_SAVE, *name, static_cast<std::int64_t>(from.base), text);
    if (!written) LogFileFailure("dat書き出し失敗");
  }
  AppendPaneLog(PANE_IZUMIKONATA, "完了\r\n");
}

}  // namespace

bool RawDatCopyContinues(const TrackedThreadHeader& header, const std::string& text, std::size_t base) {
  std::optional<std::string> name = RawDatName(header);
  if (!name) return false;
  const std::string path = DataPath(FOLDER_SAVE, *name);
  std::optional<std::int64_t> size = platform::FileSize(path);
  if (!size || *size < static_cast<std::int64_t>(base) || static_cast<std::size_t>(*size) - base > text.size())
    return false;
  const std::size_t held = static_cast<std::size_t>(*size) - base;
  std::optional<std::string> part = platform::ReadFileHead(path, held, base);
  return part && part->size() == held && text.compare(0, held, *part) == 0;
}

int SpliceText(std::string& text, int from, int to, std::string_view insert) {
  const int len = static_cast<int>(text.size());
  if (from < 0 || from > len) from = len;
  if (to < 0 || to > len) to = len;
  if (to < from) std::swap(from, to);
  text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), insert);
  return from + static_cast<int>(insert.size());
}

bool PrepareSaveFolder(TrackedThreadHeader& header) {
  const std::string written = header.folder;
  // Windows drops trailing dots and spaces from a folder it creates: drop them first, so the
  // record names the folder as it is on disk.
  std::string folder = written;
  while (!folder.empty() && (folder.back() == '.' || folder.back() == ' ')) folder.pop_back();
  // An existing folder belongs to another thread unless it is this thread's own, left
  // unfinished by an interrupted first visit; a name that is not one plain folder name could
  // reach outside Save\. Both others take the fallback.
  bool made = false, reused = false;
  if (IsPlainName(folder)) {
    if (!SaveNameExists(folder)) {
      made = platform::MakeDirectory(SavePath(folder));
      if (!made) LogFileFailure("フォルダ作成失敗");
    } else reused = IsOwnUnfinishedFolder(folder, header, PageLeft::OwnFirst);
  }
  if (made || reused) {
    if (folder != written) header.folder = TrackedThreadHeader::Fitted(folder, TrackedThreadHeader::kFolderCapacity);
  } else {
    AppendLog("【" + written + "】ってフォルダ作成失敗。\r\n");
    int n = NextPartNumber(kFallbackFolder);
    folder = kFallbackFolder;
    if (n >= 1) folder += "Part_" + NumberText(n);
    AppendLog("【" + folder + "】を代わりに使うね。\r\n");
    made = platform::MakeDirectory(SavePath(folder));
    if (!made) LogFileFailure("フォルダ作成失敗");
    header.folder = TrackedThreadHeader::Fitted(folder, TrackedThreadHeader::kFolderCapacity);
  }
  if (!platform::MakeDirectory(SavePath(folder + "\\img"))) LogFileFailure("フォルダ作成失敗");
  return made;
}

std::string BuildBodyPiece(int number, std::string_view body, const std::string& folder) {
  return BuildBodyPiece(number, body, folder, nullptr);
}

std::string BuildBodyPiece(int number, std::string_view body, const std::string& folder,
                           std::vector<PendingLink>* pending) {
  std::string piece;
  piece.reserve(body.size() + 64);
  AppendUnlinkedBodyPiece(piece, number, body);
  LinkifyBody(piece, number, folder, pending);
  return piece;
}

void RemoveUnfinishedFolder(const TrackedThreadHeader& header) {
  const std::string& folder = header.folder;
  if (header.res_count != 0 || !IsPlainName(folder) || !IsOwnUnfinishedFolder(folder, header, PageLeft::None)) return;
  // Only what a first visit puts there: its img\ folder, holding files alone.
  bool has_img = false;
  for (const platform::DirEntry& e : platform::ListDirectory(SavePath(folder))) {
    if (!e.is_directory || e.name != "img") return;
    has_img = true;
  }
  if (!has_img) return;
  for (const platform::DirEntry& e : platform::ListDirectory(SavePath(folder + "\\img")))
    if (e.is_directory) return;
  platform::RemoveTree(SavePath(folder));
}

ConvertResult ConvertNewPosts(const std::string& dat, TrackedThreadRecord& record, std::uint32_t start_tick,
                              const std::function<void(const TrackedThreadHeader&)>& folder_chosen) {
  return ConvertNewPosts(dat, DatStart{}, record, start_tick, folder_chosen);
}

ConvertResult ConvertNewPosts(const std::string& dat, DatStart dat_start, TrackedThreadRecord& record,
                              std::uint32_t start_tick,
                              const std::function<void(const TrackedThreadHeader&)>& folder_chosen) {
  ConvertResult result;
  result.start_tick = start_tick;
  TrackedThreadHeader& header = record.header;
  const int res_count = header.res_count;
  result.res_count = res_count;
  // One look at the settings for the whole visit.
  const SettingsBlock settings = Settings();
  const bool raw_copy = settings.write_raw_dat;
  // The new posts are drafted at the end of the body; those the visit does not take are
  // dropped again when it is completed.
  const std::size_t body_before = record.body.size();
  const PostsDraft draft = DraftNewPosts(dat, res_count, CommandWatch{settings.love_call, settings.love_call_name},
                                         record.body, dat_start.lines);
  if (draft.posts.empty()) {
    // Beside a page an earlier conversion wrote.
    if (raw_copy && res_count > 0) WriteRawDatCopy(dat, dat_start, header);
    return result;
  }

  const std::string first_folder = header.folder;
  const bool made_folder = res_count == 0 && PrepareSaveFolder(header);
  const std::string folder = header.folder;
  if (!IsPlainName(folder) || !platform::DirectoryExists(SavePath(folder))) {
    record.body.resize(body_before);
    result.outcome = ConvertOutcome::FolderMissing;
    return result;
  }
  result.outcome = ConvertOutcome::Converted;
  if (res_count == 0 && folder != first_folder && folder_chosen) folder_chosen(header);
  // After the folder is made, so a thread's first conversion keeps its dat too.
  if (raw_copy) WriteRawDatCopy(dat, dat_start, header);

  ShowPort& shown = Shown();
  const std::string title = header.title;
  int n = res_count + 1;
  AppendPaneLog(PANE_IZUMIKONATA, "　スレ処理中...", LineWeight::Work);
  shown.PostsFrom(n, draft.total);
  // Every file link of the new posts, as the draft found them.
  shown.LinkedFilesAhead(static_cast<int>(draft.links.size()));
  std::int64_t size_to_store = static_cast<std::int64_t>(dat_start.base + dat.size());
  bool close = false;
  std::size_t taken = 0;            // posts the visit keeps
  std::vector<LinkResult> fetched;  // what became of their links, in link order
  // Linked-file downloads inside a post also end by the visit's time limit. A patrol visit
  // holds one budget for its conversion and its retries of earlier links.
  std::optional<VisitBudget> own_budget;
  if (!VisitBudget::Current()) own_budget.emplace(result.start_tick + kVisitLimitMs);
  VisitBudget& budget = *VisitBudget::Current();
  budget.SetDeadline(result.start_tick + kVisitLimitMs);

  for (const DraftPost& post : draft.posts) {
    if (StopRequested()) {
      --n;
      --size_to_store;
      break;
    }
    shown.PostInHand(NumberText(n));
    int command = LOVE_CALL_NONE;
    if (post.command.code != LOVE_CALL_NONE) command = ActOnLoveCall(title, post.command);
    std::vector<LinkResult> links = FetchPostLinks(draft, post, folder, LinkFailures::KeepWaiting);
    if (StopRequested()) {
      --n;
      --size_to_store;
      break;
    }
    ++taken;
    std::move(links.begin(), links.end(), std::back_inserter(fetched));
    if (post.has_id) result.id_seen = true;
    // A command acts whichever check below ends this pass.
    if (command == LOVE_CALL_SKIP) result.skip = true;
    if (command == LOVE_CALL_CLOSE) close = true;

    if (post.last_line) break;
    if (post.at_limit) {
      AppendLog("【" + title + "】はレスが" + NumberText(kMaxResCount) +
                "個を超えちゃったから、ここから先は変換できないの。ごめんね、マスター。\r\n");
      break;
    }
    // The clock is read once per post; the limit and its lifting act between posts.
    const std::uint32_t now = platform::TickCount();
    if (shown.VisitLimitLifted()) {
      result.start_tick = now;
      budget.SetDeadline(result.start_tick + kVisitLimitMs);
    }
    if (now - result.start_tick > kVisitLimitMs) {
      AppendPaneLog(PANE_IZUMIKONATA, "\r\n　ちょっと時間掛け過ぎ。後回しね。\r\n", LineWeight::Warning);
      --size_to_store;
      break;
    }
    if (const char* note = budget.EndNote()) {
      AppendPaneLog(PANE_IZUMIKONATA, note, LineWeight::Warning);
      --size_to_store;
      break;
    }
    if (close || result.skip) break;
    ++n;
    shown.PostsDone(n, now - result.start_tick);
  }
  if (StopRequested()) {
    AppendPaneLog(PANE_IZUMIKONATA, "中断--スレッド終了要求を受信\r\n");
    --size_to_store;
  }
  CompleteDraft(record.body, draft, taken, fetched, &result.pending);
  // A folder made by this visit that received no post would be taken for another thread's
  // folder at the next first conversion; remove it so the next visit makes it again.
  if (made_folder && n == 0) {
    platform::RemoveTree(SavePath(folder));
    header.folder = first_folder;
  }
  if (close) shown.CloseRequested();
  result.res_count = n;
  result.size_to_store = static_cast<std::int32_t>(size_to_store);
  return result;
}

}  // namespace pio
