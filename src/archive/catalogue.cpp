#include "archive/catalogue.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "archive/catalogue_page.h"
#include "boards/thread_folder.h"
#include "platform/fs.h"
#include "store/data_file.h"

namespace pio {
namespace {

// Title and board name lie behind the fixed head of the page (its script included); this much
// of a page holds them with room to spare, so a rebuild never reads whole pages.
constexpr std::size_t kPagePrefixBytes = 256 * 1024;

struct Kept {
  CatalogueEntry entry;
  std::string row;  // the entry's row of the page, made when the entry changed
};

// One lock over the kept entries and the file: several threads write pages and run archive
// operations, and the file must be written in the order the entries changed.
std::mutex g_mutex;
bool g_built = false;
std::map<std::string, Kept> g_kept;

// The board name of the information line: the text of the link after "関連リンク" (the
// sentence of every state ends with it), looked for behind the title and the page's script.
std::string BoardOf(const std::string& page) {
  static const std::string title_end = "</title>", lead = "関連リンク", link = "\" target=\"_blank\">",
                           link_end = "</a>";
  std::size_t at = page.find(title_end);
  if (at != std::string::npos) at = page.find(lead, at);
  if (at != std::string::npos) at = page.find(link, at);
  if (at == std::string::npos) return {};
  at += link.size();
  std::size_t end = page.find(link_end, at);
  if (end == std::string::npos) return {};
  return page.substr(at, end - at);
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

void Keep(const std::string& folder, const std::string* page) {
  std::optional<Kept> kept = KeptFor(folder, page);
  if (kept) g_kept[folder] = std::move(*kept);
  else g_kept.erase(folder);
}

// Replaces the file with the page of the kept entries, newest first. Caller holds g_mutex.
void WriteLocked() {
  std::vector<const Kept*> order;
  order.reserve(g_kept.size());
  CatalogueTotals totals;
  for (const auto& [name, kept] : g_kept) {
    order.push_back(&kept);
    totals.bytes += kept.entry.bytes;
    switch (kept.entry.state) {
      case PageState::Down: ++totals.fallen; break;
      case PageState::Skip: ++totals.skipped; break;
      default: ++totals.live; break;
    }
  }
  std::sort(order.begin(), order.end(), [](const Kept* a, const Kept* b) {
    if (a->entry.modified != b->entry.modified) return a->entry.modified > b->entry.modified;
    return a->entry.folder < b->entry.folder;
  });
  std::vector<const std::string*> rows;
  rows.reserve(order.size());
  for (const Kept* k : order) rows.push_back(&k->row);
  WriteDataFile(FOLDER_SAVE, kCatalogueName, CataloguePage(totals, rows), 0);
}

}  // namespace

std::optional<CatalogueEntry> ReadCatalogueEntry(const std::string& folder, const std::string* page) {
  std::optional<std::string> read;
  if (!page) {
    read = platform::ReadFileHead(DataPath(FOLDER_SAVE, folder + "\\index.html"), kPagePrefixBytes);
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
  entry.board = BoardOf(*page);
  if (!ReadFolderFiles(entry)) return std::nullopt;
  return entry;
}

std::size_t RebuildCatalogue() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_kept.clear();
  for (const std::string& folder : SaveFolders()) Keep(folder, nullptr);
  g_built = true;
  WriteLocked();
  return g_kept.size();
}

void CataloguePageWritten(const std::string& folder, const std::string& page) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_built) return;
  Keep(folder, &page);
  WriteLocked();
}

void CatalogueFoldersChanged(const std::vector<std::string>& folders) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_built || folders.empty()) return;
  for (const std::string& folder : folders) Keep(folder, nullptr);
  WriteLocked();
}

void StopCatalogue() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_built = false;
  g_kept.clear();
}

std::vector<CatalogueEntry> CatalogueEntries() {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::vector<CatalogueEntry> out;
  out.reserve(g_kept.size());
  for (const auto& [name, kept] : g_kept) out.push_back(kept.entry);
  return out;
}

}  // namespace pio
