#include "archive/catalogue.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "archive/catalogue_page.h"
#include "boards/part_chain.h"
#include "boards/thread_folder.h"
#include "platform/fs.h"
#include "runtime/runtime.h"
#include "runtime/show_port.h"
#include "store/data_file.h"
#include "viewer/template_text.h"

namespace pio {
namespace {

struct Kept {
  CatalogueEntry entry;
  std::string row;  // the entry's row in its data file, made when the entry changed
  int file = 0;     // 0: the live file; k > 0: archive file k
};

// One lock over the kept entries and the files: several threads write pages and run archive
// operations, and the files must be written in the order the entries changed.
std::mutex g_mutex;
bool g_built = false;
std::map<std::string, Kept> g_kept;
// The folders of each data file: [0] the live file, [k] archive file k.
std::vector<std::set<std::string>> g_files;
// The folder of each kept thread by its identity (PartIdentity), for the links between the
// parts of a series.
std::map<std::string, std::string> g_by_identity;

// The information line: the board name, the text of the link after "関連リンク" (the
// sentence of every state ends with it), and the thread's address, the link right after it;
// looked for from `from` on. None without the board's link.
struct InfoLine {
  std::string board, thread_url;
};
std::optional<InfoLine> InfoLineOf(const std::string& page, std::size_t from) {
  static const std::string lead = "関連リンク", link = "\" target=\"_blank\">", link_end = "</a>",
                           thread_link = "</a>/<a href=\"";
  std::size_t at = page.find(lead, from);
  if (at != std::string::npos) at = page.find(link, at);
  if (at == std::string::npos) return std::nullopt;
  at += link.size();
  std::size_t end = page.find(link_end, at);
  if (end == std::string::npos) return std::nullopt;
  InfoLine info;
  info.board = page.substr(at, end - at);
  if (page.compare(end, thread_link.size(), thread_link) == 0) {
    const std::size_t url_at = end + thread_link.size(), url_end = page.find('"', url_at);
    if (url_end != std::string::npos) info.thread_url = page.substr(url_at, url_end - url_at);
  }
  return info;
}

// The information line of a whole page or head: behind the title and the page's script.
InfoLine InfoLineOf(const std::string& page) {
  const std::size_t title_end = page.find("</title>");
  if (title_end == std::string::npos) return {};
  return InfoLineOf(page, title_end).value_or(InfoLine());
}

// The head of Save\<folder>\index.html as far as an entry needs it: the first bytes (state,
// title) and the board name. The board lies right behind the page's fixed script, which
// follows the title, so only a small piece from there is read; a page with another script (an
// older program's) is read up to kCataloguePageHeadBytes instead. Sets `info`.
std::optional<std::string> ReadEntryHead(const std::string& folder, InfoLine& info) {
  constexpr std::size_t kTitleBytes = 2048, kBoardBytes = 2048;
  const std::string path = DataPath(FOLDER_SAVE, folder + "\\index.html");
  std::optional<std::string> head = platform::ReadFileHead(path, kTitleBytes);
  if (!head) return std::nullopt;
  static const std::size_t script = TemplateText(2).size();
  const std::size_t title_end = head->find("</title>");
  if (title_end != std::string::npos) {
    std::optional<std::string> piece = platform::ReadFileHead(path, kBoardBytes, title_end + script);
    std::optional<InfoLine> found = piece ? InfoLineOf(*piece, 0) : std::nullopt;
    if (found && !found->thread_url.empty()) {
      info = std::move(*found);
      return head;
    }
  }
  head = platform::ReadFileHead(path, kCataloguePageHeadBytes);
  if (head) info = InfoLineOf(*head);
  return head;
}

bool HasExtension(const std::string& name, std::initializer_list<const char*> extensions) {
  std::string lower = name;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char* ext : extensions) {
    std::string_view e(ext);
    if (lower.size() > e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

// Sizes, the page's time and the saved files of Save\<folder>. False when the folder holds no
// page (any more): an archive operation may delete it between a page write and its update.
bool ReadFolderFiles(CatalogueEntry& entry) {
  const std::string folder = DataPath(FOLDER_SAVE, entry.folder);
  bool has_page = false;
  for (const platform::DirEntry& e : platform::ListDirectory(folder)) {
    if (e.is_directory) continue;
    entry.bytes += e.size;
    if (e.name == "index.html") {
      entry.modified = e.modified;
      has_page = true;
    }
  }
  if (!has_page) return false;
  for (const platform::DirEntry& e : platform::ListDirectory(folder + "\\img")) {
    if (e.is_directory) continue;
    entry.bytes += e.size;
    if (HasExtension(e.name, {".zip", ".lzh"})) {
      ++entry.archives;
    } else if (HasExtension(e.name, {".jpg", ".jpeg", ".png", ".gif", ".bmp"})) {
      ++entry.pictures;
      // Saved names start with the post number, so the smallest name is the earliest picture.
      if (entry.first_picture.empty() || e.name < entry.first_picture) entry.first_picture = e.name;
    }
  }
  return true;
}

std::optional<Kept> KeptFor(const std::string& folder, const std::string* page) {
  std::optional<CatalogueEntry> entry = ReadCatalogueEntry(folder, page);
  if (!entry) return std::nullopt;
  Kept kept{std::move(*entry), {}};
  kept.row = CatalogueRow(kept.entry);
  return kept;
}

std::string ArchiveFileName(int file) { return kCatalogueArchivePrefix + std::to_string(file) + ".js"; }

bool IsLive(const CatalogueEntry& entry) { return entry.state != PageState::Down && entry.state != PageState::Skip; }

// Replaces data file `file` with the rows of its folders, newest first. Caller holds g_mutex.
void WriteFileLocked(int file) {
  std::vector<const Kept*> order;
  order.reserve(g_files[file].size());
  for (const std::string& folder : g_files[file]) order.push_back(&g_kept.at(folder));
  std::sort(order.begin(), order.end(), [](const Kept* a, const Kept* b) {
    if (a->entry.modified != b->entry.modified) return a->entry.modified > b->entry.modified;
    return a->entry.folder < b->entry.folder;
  });
  std::vector<const std::string*> rows;
  rows.reserve(order.size());
  for (const Kept* k : order) rows.push_back(&k->row);
  const int archive_files = static_cast<int>(g_files.size()) - 1;
  const std::string data = CatalogueData(file == 0 ? archive_files : -1, rows);
  if (!ReplaceDataFile(FOLDER_SAVE, file == 0 ? std::string(kCatalogueLiveName) : ArchiveFileName(file), data))
    LogFileFailure("カタログ書き込み失敗");
}

// The archive file a fallen or skipped thread joins: the last one while it has room.
int ArchiveFileWithRoom() {
  if (g_files.size() < 2 || g_files.back().size() >= static_cast<std::size_t>(kCatalogueArchiveRows))
    g_files.emplace_back();
  return static_cast<int>(g_files.size()) - 1;
}

// The series links of Cache\NextPart.txt by identity: each part to the one after it and to the
// one before it.
struct SeriesLinks {
  std::map<std::string, std::string> next, previous;
};

SeriesLinks ReadSeriesLinks() {
  SeriesLinks links;
  for (const auto& [before, after] : ReadPartChain()) {
    const std::string b = PartIdentity(before), a = PartIdentity(after);
    if (b.empty() || a.empty() || a == b) continue;
    links.next.emplace(b, a);
    links.previous.emplace(a, b);
  }
  return links;
}

void IndexIdentity(const std::string& identity, const std::string& folder) {
  if (!identity.empty()) g_by_identity[identity] = folder;
}

void UnindexIdentity(const std::string& identity, const std::string& folder) {
  auto it = g_by_identity.find(identity);
  if (it != g_by_identity.end() && it->second == folder) g_by_identity.erase(it);
}

// Sets the links of the thread of `identity` to the saved parts before and after it, and
// remakes its row when they changed (its data file goes to `dirty`). Caller holds g_mutex.
void LinkLocked(const std::string& identity, const SeriesLinks& links, std::set<int>& dirty) {
  const auto self = g_by_identity.find(identity);
  if (self == g_by_identity.end()) return;
  const auto folder_of = [&identity](const std::map<std::string, std::string>& neighbours) {
    const auto link = neighbours.find(identity);
    if (link == neighbours.end()) return std::string();
    const auto folder = g_by_identity.find(link->second);
    return folder == g_by_identity.end() ? std::string() : folder->second;
  };
  Kept& kept = g_kept.at(self->second);
  std::string previous = folder_of(links.previous), next = folder_of(links.next);
  if (previous == kept.entry.previous && next == kept.entry.next) return;
  kept.entry.previous = std::move(previous);
  kept.entry.next = std::move(next);
  kept.row = CatalogueRow(kept.entry);
  dirty.insert(kept.file);
}

// Links the threads of `touched` (identities whose folder came, changed or went) and their
// neighbours in a series, which gain or lose a link to them. Caller holds g_mutex.
void LinkTouchedLocked(const std::set<std::string>& touched, std::set<int>& dirty) {
  if (touched.empty()) return;
  const SeriesLinks links = ReadSeriesLinks();
  std::set<std::string> relink;
  for (const std::string& identity : touched) {
    relink.insert(identity);
    for (const auto* neighbours : {&links.next, &links.previous})
      if (auto it = neighbours->find(identity); it != neighbours->end()) relink.insert(it->second);
  }
  for (const std::string& identity : relink) LinkLocked(identity, links, dirty);
}

// Reads Save\<folder> again and files its entry: into the live file while its page is being
// written, into an archive file once it fell or was skipped, out when it is gone. Adds the
// data files to rewrite to `dirty` and the identities of the thread before and after to
// `touched`. Caller holds g_mutex.
void Keep(const std::string& folder, const std::string* page, std::set<int>& dirty, std::set<std::string>& touched) {
  std::optional<Kept> fresh = KeptFor(folder, page);
  auto old = g_kept.find(folder);
  const int old_file = old == g_kept.end() ? -1 : old->second.file;
  if (old_file >= 0) {
    const std::string identity = PartIdentity(old->second.entry.thread_url);
    UnindexIdentity(identity, folder);
    if (!identity.empty()) touched.insert(identity);
  }
  if (!fresh) {
    if (old_file < 0) return;
    g_files[old_file].erase(folder);
    g_kept.erase(old);
    dirty.insert(old_file);
    return;
  }
  const std::string identity = PartIdentity(fresh->entry.thread_url);
  IndexIdentity(identity, folder);
  if (!identity.empty()) touched.insert(identity);
  int file = 0;
  if (!IsLive(fresh->entry)) file = old_file > 0 ? old_file : ArchiveFileWithRoom();
  if (old_file >= 0 && old_file != file) {
    g_files[old_file].erase(folder);
    dirty.insert(old_file);
  }
  fresh->file = file;
  g_files[file].insert(folder);
  g_kept[folder] = std::move(*fresh);
  dirty.insert(file);
  if (file > 0 && old_file != file && g_files[file].size() == 1) dirty.insert(0);  // a new archive file
}

// Rewrites the files in `dirty`: archive files first, then the live file, which names how many
// archive files there are. A thread that falls is in both files for a moment (the page shows
// it once); one leaving an archive file for the live file may be in neither if the program is
// killed in between, until the rebuild at the next start.
void WriteDirtyLocked(const std::set<int>& dirty) {
  for (auto it = dirty.rbegin(); it != dirty.rend(); ++it) WriteFileLocked(*it);
}

}  // namespace

std::optional<CatalogueEntry> ReadCatalogueEntry(const std::string& folder, const std::string* page) {
  std::optional<std::string> read;
  InfoLine info;
  if (page) {
    info = InfoLineOf(*page);
  } else {
    read = ReadEntryHead(folder, info);
    if (!read) return std::nullopt;
    page = &*read;
  }
  PageHead head = ParsePageHead(*page);
  if (head.state == PageState::Other) return std::nullopt;
  CatalogueEntry entry;
  entry.folder = folder;
  entry.state = head.state;
  entry.res_count = head.res_count;
  entry.title = ThreadPageTitle(*page).value_or(std::string());
  entry.board = std::move(info.board);
  entry.thread_url = std::move(info.thread_url);
  if (!ReadFolderFiles(entry)) return std::nullopt;
  return entry;
}

std::size_t RebuildCatalogue() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_kept.clear();
  g_by_identity.clear();
  g_files.assign(1, {});
  std::vector<Kept*> archived;
  const std::vector<std::string> folders = SaveFolders();
  // A large archive takes a while: how far it is shows on the console and in `pio status`.
  ShownJob job("カタログ作成", static_cast<int>(folders.size()));
  int read = 0;
  for (const std::string& folder : folders) {
    std::optional<Kept> kept = KeptFor(folder, nullptr);
    if (kept) {
      IndexIdentity(PartIdentity(kept->entry.thread_url), folder);
      archived.push_back(&(g_kept[folder] = std::move(*kept)));
    }
    job.Done(++read);
  }
  {
    // Every file is written below.
    const SeriesLinks links = ReadSeriesLinks();
    std::set<int> dirty;
    for (const auto& [identity, folder] : g_by_identity) LinkLocked(identity, links, dirty);
  }
  // Every thread starts in an archive file, oldest first, so a page write later moves only its
  // own thread out into the live file.
  std::sort(archived.begin(), archived.end(), [](const Kept* a, const Kept* b) {
    if (a->entry.modified != b->entry.modified) return a->entry.modified < b->entry.modified;
    return a->entry.folder < b->entry.folder;
  });
  for (Kept* kept : archived) {
    kept->file = ArchiveFileWithRoom();
    g_files[kept->file].insert(kept->entry.folder);
  }
  g_built = true;
  for (int file = static_cast<int>(g_files.size()) - 1; file >= 0; --file) WriteFileLocked(file);
  // Archive files of an earlier, larger archive are no longer named by the live file.
  for (int file = static_cast<int>(g_files.size()); platform::FileExists(DataPath(FOLDER_SAVE, ArchiveFileName(file)));
       ++file)
    DeleteDataFile(FOLDER_SAVE, ArchiveFileName(file));
  const std::string page = CataloguePage();
  if (!ReplaceDataFile(FOLDER_SAVE, kCatalogueName, page)) LogFileFailure("カタログ書き込み失敗");
  return g_kept.size();
}

void CataloguePageWritten(const std::string& folder, const std::string& page) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_built) return;
  std::set<int> dirty;
  std::set<std::string> touched;
  Keep(folder, &page, dirty, touched);
  LinkTouchedLocked(touched, dirty);
  WriteDirtyLocked(dirty);
}

void CatalogueFoldersChanged(const std::vector<std::string>& folders) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_built || folders.empty()) return;
  std::set<int> dirty;
  std::set<std::string> touched;
  for (const std::string& folder : folders) Keep(folder, nullptr, dirty, touched);
  LinkTouchedLocked(touched, dirty);
  WriteDirtyLocked(dirty);
}

void StopCatalogue() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_built = false;
  g_kept.clear();
  g_files.clear();
  g_by_identity.clear();
}

std::vector<CatalogueEntry> CatalogueEntries() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<CatalogueEntry> out;
  out.reserve(g_kept.size());
  for (const auto& [name, kept] : g_kept) out.push_back(kept.entry);
  return out;
}

}  // namespace pio
