#include "search/search_jobs.h"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "archive/catalogue_page.h"
#include "archive/saved_page.h"
#include "platform/encoding.h"
#include "platform/fs.h"
#include "runtime/command_args.h"
#include "runtime/runtime.h"
#include "runtime/show_port.h"
#include "search/fold.h"
#include "search/saved_posts.h"
#include "store/data_file.h"
#include "store/store_port.h"
#include "store/text.h"

namespace pio {
namespace {

using search::Index;
using search::PageStamp;

// One lock over the index: pages are written on several threads, and the build, the updates
// and the searches share one connection.
std::mutex g_mutex;
Index g_index;
std::atomic<bool> g_stop{false};
// Stopped and joined at the latest when the program's globals go, so a close that never
// reached StopSearchIndex does not end the process from a running thread's destructor.
struct Builder {
  std::thread thread;
  ~Builder() {
    g_stop = true;
    if (thread.joinable()) thread.join();
  }
} g_builder;
std::atomic<bool> g_building{false};
// Where the progress lines go: the main log of a resident, or the standard error of a command
// run on its own (whose standard output is its answer).
std::atomic<bool> g_progress_to_log{true};

void Progress(const std::string& sjis) {
  if (g_progress_to_log.load()) {
    AppendLog(sjis + "\r\n");
    return;
  }
  CommandError(platform::Utf8FromSjis(sjis) + "\n");
}

std::string PagePath(const std::string& folder) { return DataPath(FOLDER_SAVE, folder + "\\index.html"); }

// The stamp of Save\<folder>\index.html; none when the folder holds no page.
std::optional<PageStamp> StampOf(const std::string& folder) {
  for (const platform::DirEntry& e : platform::ListDirectory(DataPath(FOLDER_SAVE, folder)))
    if (!e.is_directory && e.name == "index.html") return PageStamp{e.size, e.modified};
  return std::nullopt;
}

// Makes the index hold Save\<folder> as it is now (`given`: the page's bytes from its writer).
// A page that cannot be read now is left as the index holds it; the next start's sync sees it.
// Caller holds g_mutex.
void ReadIntoIndexLocked(const std::string& folder, const std::string* given) {
  const std::optional<PageStamp> stamp = StampOf(folder);
  if (!stamp) {
    g_index.DropThread(folder);
    return;
  }
  std::optional<std::string> read;
  const std::string* page = given;
  // Bytes of another size than the file's were written over since: the file is the later page.
  if (!page || page->size() != static_cast<std::size_t>(stamp->size)) {
    read = platform::ReadWholeFile(PagePath(folder));
    if (!read) return;
    page = &*read;
  }
  // Only the posts behind those the index holds are read when the rest is unchanged.
  const std::optional<search::HeldPosts> held = g_index.Held(folder);
  const std::optional<search::SavedThread> thread = search::ReadSavedPosts(*page, held ? &*held : nullptr);
  if (thread) g_index.PutThread(folder, *thread, *stamp);
  else g_index.DropThread(folder);
}

bool OpenLocked() {
  if (g_index.IsOpen()) return true;
  // Outside a data folder there is no archive to index, and nothing is created there.
  if (!platform::DirectoryExists(DataPath(FOLDER_CACHE, ""))) return false;
  return g_index.Open(DataPath(FOLDER_CACHE, kSearchIndexName)) != search::OpenResult::Failed;
}

// A sync that read this many threads merges the index afterwards.
constexpr std::size_t kMergeAfter = 100;

std::string Percent(std::size_t done, std::size_t total) {
  return NumberText(static_cast<std::int32_t>(total ? done * 100 / total : 100)) + "%";
}

// Brings the index up to date with the pages in Save\: threads whose page changed since they
// were read (or that were never read) are read, threads without a page any more are dropped.
// Stops early when asked to; what it did is kept, and the next run goes on from there.
void Sync() {
  std::vector<std::string> stale;
  std::map<std::string, PageStamp> held;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!OpenLocked()) {
      Progress("検索の索引を開けませんでした。");
      return;
    }
    held = g_index.Stamps();
  }
  std::set<std::string> present;
  for (const std::string& folder : SaveFolders()) {
    std::optional<PageStamp> stamp = StampOf(folder);
    if (!stamp) continue;
    present.insert(folder);
    auto it = held.find(folder);
    if (it == held.end() || !(it->second == *stamp)) stale.push_back(folder);
  }
  for (const auto& [folder, stamp] : held)
    if (!present.count(folder)) stale.push_back(folder);
  if (stale.empty()) return;
  Progress("検索の索引を更新中... " + NumberText(static_cast<std::int32_t>(stale.size())) + "スレ");
  std::size_t done = 0, told = 0;
  for (const std::string& folder : stale) {
    if (g_stop.load()) break;
    std::lock_guard<std::mutex> lock(g_mutex);
    ReadIntoIndexLocked(folder, nullptr);
    if (g_index.Damaged()) break;
    // A line at each tenth, so a long first build shows it is moving.
    if (++done * 10 / stale.size() != told * 10 / stale.size() && done < stale.size()) {
      told = done;
      Progress("検索の索引 " + Percent(done, stale.size()));
    }
  }
  if (!g_stop.load() && stale.size() >= kMergeAfter) {
    // In short steps, each under the lock: a page written meanwhile waits for one step only.
    for (bool more = true; more && !g_stop.load();) {
      std::lock_guard<std::mutex> lock(g_mutex);
      more = g_index.MergeStep();
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_index.Checkpoint();
  }
  Progress(g_stop.load() ? "検索の索引の更新を中断しました。" : "検索の索引を更新しました。");
}

// Sync, and again from nothing when the file turned out to be damaged on the way.
void SyncRepairing() {
  for (int attempt = 0; attempt < 2 && !g_stop.load(); ++attempt) {
    Sync();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_index.Damaged()) return;
    Progress("検索の索引が壊れていたので作り直します。");
    g_index.Close();
    platform::DeleteFile(DataPath(FOLDER_CACHE, kSearchIndexName));
  }
}

// The page's own words are UTF-8 (the source's plain literals are Shift_JIS).
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Text for the page; the match's bounds become marks only in a snippet (`marks`), never in a
// field a server wrote.
std::string HtmlText(const std::string& text, bool marks = false) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\x01':
        if (marks) out += "<mark>";
        break;
      case '\x02':
        if (marks) out += "</mark>";
        break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

void StartSearchIndex() {
  StopSearchIndex();
  g_progress_to_log = true;
  g_stop = false;
  g_building = true;
  // The thread shows its lines and tells its failures where the starting thread does.
  ShowPort* show = ShowPortScope::Current();
  const StorePort* store = StorePortScope::Current();
  g_builder.thread = std::thread([show, store] {
    ShowPortScope show_in(show);
    StorePortScope store_in(store);
    SyncRepairing();
    g_building = false;
  });
}

void SyncSearchIndexNow() {
  g_progress_to_log = false;
  g_stop = false;
  g_building = true;
  SyncRepairing();
  g_building = false;
}

bool SearchIndexBuilding() { return g_building.load(); }

void StopSearchIndex() {
  g_stop = true;
  if (g_builder.thread.joinable()) g_builder.thread.join();
  std::lock_guard<std::mutex> lock(g_mutex);
  g_index.Close();
}

void SearchPageWritten(const std::string& folder, const std::string& page) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Before the index is open the start's sync reads the page (it finds it newer than held).
  if (!g_index.IsOpen()) return;
  ReadIntoIndexLocked(folder, &page);
}

void SearchPageGrown(const std::string& folder, const std::string& head, const std::string& added,
                     std::size_t body_before) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_index.IsOpen()) return;
  const std::optional<PageStamp> stamp = StampOf(folder);
  const std::optional<search::HeldPosts> held = g_index.Held(folder);
  std::optional<search::SavedThread> thread;
  if (stamp && held && held->bytes == body_before) thread = search::ReadGrownPosts(head, added, *held);
  if (thread) g_index.PutThread(folder, *thread, *stamp);
  else ReadIntoIndexLocked(folder, nullptr);
}

void SearchFoldersChanged(const std::vector<std::string>& folders) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_index.IsOpen()) return;
  for (const std::string& folder : folders) ReadIntoIndexLocked(folder, nullptr);
}

bool SetSearchFilters(const SearchFilterFields& fields, search::Query& filters, std::string& why) {
  // Each value as it is: read through the query's words, a space would end it and make the rest
  // a word to find.
  const std::pair<const char*, const std::optional<std::string>*> given[] = {
      {"board", &fields.board}, {"title", &fields.title}, {"id", &fields.id},
      {"since", &fields.since}, {"until", &fields.until}, {"state", &fields.state}};
  for (const auto& [key, value] : given)
    if (*value && !search::ApplyFilter(key, **value, filters, why)) return false;
  if (fields.name)
    (fields.name->rfind("\xE2\x97\x86", 0) == 0 ? filters.trip : filters.name) = search::FoldText(*fields.name);
  return true;
}

std::string HitAuthor(const search::Hit& hit) {
  if (hit.trip.empty()) return hit.name;
  return hit.name.empty() ? hit.trip : hit.name + " " + hit.trip;
}

std::string SnippetLine(const std::string& snippet) {
  std::string out;
  for (char c : snippet) {
    if (c == '\x01') out += "[";
    else if (c == '\x02') out += "]";
    else if (c == '\t' || c == '\n') out += ' ';
    else out += c;
  }
  return out;
}

std::string SearchHitPage(const search::Hit& hit) {
  return DataPath(FOLDER_SAVE, hit.folder + "\\index.html") + "#n" + std::to_string(hit.number);
}

SearchOutcome RunSearch(const SearchRequest& request) {
  SearchOutcome outcome;
  search::Query query = request.filters;
  if (!search::ParseQuery(request.text, query, outcome.why) || !search::CheckQuery(query, outcome.why)) {
    outcome.kind = SearchOutcome::Kind::Malformed;
    return outcome;
  }
  outcome.building = g_building.load();
  std::optional<std::vector<search::Hit>> hits;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (OpenLocked()) hits = g_index.Find(query, request.limit > 0 ? request.limit : 100);
  }
  if (!hits) return outcome;
  outcome.hits = std::move(*hits);
  outcome.kind = outcome.hits.empty() ? SearchOutcome::Kind::NoneFound : SearchOutcome::Kind::Found;
  outcome.page_written = ReplaceDataFile(FOLDER_SAVE, kSearchPageName, SearchResultsPage(request.text, outcome.hits));
  return outcome;
}

std::string SearchResultsPage(const std::string& query, const std::vector<search::Hit>& hits) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\">\n<title>" + U8(u8"検索: ") +
                     HtmlText(query) +
                     "</title>\n<style>\nbody{font-family:sans-serif;margin:1em}li{margin:.6em 0}"
                     ".meta{color:#555;font-size:90%}mark{background:#ff8}\n</style>\n</head>\n<body>\n<h1>" +
                     U8(u8"検索: ") + HtmlText(query) + "</h1>\n<p>" + std::to_string(hits.size()) + U8(u8" 件") +
                     "</p>\n<ol>\n";
  for (const search::Hit& h : hits) {
    std::string href;
    AppendUrlSegment(href, platform::Utf8FromSjis(h.folder));
    href += "/index.html#%23r" + std::to_string(h.number);
    page += "<li><a href=\"" + href + "\">" + HtmlText(h.title) + " &gt;&gt;" + std::to_string(h.number) +
            "</a>\n<div class=\"meta\">" + HtmlText(h.board) + " " + HtmlText(h.date) + " " + HtmlText(h.name) +
            (h.trip.empty() ? "" : " " + HtmlText(h.trip)) + (h.id.empty() ? "" : " ID:" + HtmlText(h.id)) +
            "</div>\n<div>" + HtmlText(h.snippet, true) + "</div></li>\n";
  }
  page += "</ol>\n</body>\n</html>\n";
  return page;
}

}  // namespace pio
