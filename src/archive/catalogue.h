// The catalogue of the archive: Save\index.html, a fixed page (UTF-8) whose script lists
// every folder of Save\ holding a page written by the program, from data files beside it.
// Threads whose page was written since the catalogue was built sit in the live file, which
// is rewritten after each page write; every other thread sits in one of the archive files of
// at most kCatalogueArchiveRows rows, rewritten only when one of its rows changes. So what a
// page write costs grows with the threads being written, not with the archive. Every file is
// replaced crash-safely; only the entry of the folder that changed is read again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "archive/saved_page.h"

namespace pio {

struct CatalogueEntry {
  std::string folder;  // name in Save\ (Shift_JIS)
  std::string title;   // as the page's <title> holds it (Shift_JIS, may hold entities)
  std::string board;   // the board name of the page's information line
  PageState state = PageState::Other;
  int res_count = 0;
  std::int64_t modified = 0;  // index.html's last write, seconds since 1970 UTC
  int pictures = 0;           // saved images in img\ (archives are counted apart)
  int archives = 0;
  std::string first_picture;  // file name of the first image in img\, empty when none
  std::int64_t bytes = 0;     // files of the folder and of its img\ together
  std::string thread_url;     // the page's link to the thread on its board
  // The saved folders of the parts before and after this one in a followed series
  // (Cache\NextPart.txt); empty when there is none or it has no page.
  std::string previous, next;
};

// Save\ + this name is the catalogue. A file, so no archive operation takes it for a thread,
// and a thread titled the same gets a numbered folder.
inline constexpr char kCatalogueName[] = "index.html";

// The data files beside the page: the live file, and the archive files prefix + "1.js" ...
inline constexpr char kCatalogueLiveName[] = "index-live.js";
inline constexpr char kCatalogueArchivePrefix[] = "index-archive-";
inline constexpr int kCatalogueArchiveRows = 64;

// A page's head, where the page writer puts the state, title and board name, the board behind
// the page's fixed script (the largest head it writes is about 20 KB; a test holds it 4 KB
// inside this). A rebuild reads the first bytes and the few behind the script (4 KB a page);
// this much only of a page whose script is not this program's.
inline constexpr std::size_t kCataloguePageHeadBytes = 28 * 1024;

// The entry of Save\<folder>; none when the folder holds no page written by the program.
// `page` holds the page's bytes when the caller has them, which saves reading the file.
std::optional<CatalogueEntry> ReadCatalogueEntry(const std::string& folder, const std::string* page = nullptr);

// Reads every folder of Save\ again (the head of each page), writes the page and all its
// data files, and keeps the entries for the updates below. Returns the number of entries.
std::size_t RebuildCatalogue();
// A page was written to Save\<folder>: its entry is made from these bytes and the catalogue
// rewritten. Ignored until the catalogue was built.
void CataloguePageWritten(const std::string& folder, const std::string& page);
// An archive operation deleted, moved or emptied these folders: their entries are read again
// (or dropped) and the catalogue rewritten once. Ignored until the catalogue was built.
void CatalogueFoldersChanged(const std::vector<std::string>& folders);
// Forgets the kept entries; updates are ignored until the next rebuild.
void StopCatalogue();
// The entries kept now, in no particular order.
std::vector<CatalogueEntry> CatalogueEntries();

// pio catalogue: rebuilds Save/index.html from the folders and gives its full path (UTF-8)
// in `path`. A resident keeps following the page writes afterwards; a run on its own stops.
// Returns the exit status: 0 on success, 1 otherwise.
int ConsoleCatalogue(std::string& path, bool keep_following);

}  // namespace pio
