// The main window's three lists as jobs: the registered boards (Cache\*.ita), the registered
// threads (*.sure) and the tracked threads, "キャッシュ" (*.cch still patrolled), each line as
// the list box shows it; and the Delete button's removal of one of them. The Windows main
// window shows the rows in its list box, the console prints them.
#pragma once
#include <string>
#include <vector>

namespace pio {

enum class ListKind { Boards, Threads, Cache };

struct ListRow {
  std::string file;        // the record file's name in the Cache folder
  std::string line;        // Shift_JIS, as the list box shows it
  std::string thread_url;  // the thread's address; empty for a board
};

// The rows of one list, in list order (oldest record first).
struct Listing {
  ListKind kind = ListKind::Boards;
  std::vector<ListRow> rows;
};

Listing ListEntries(ListKind kind);

// The 0-based row of `listing` whose thread is at `thread_url`; -1 for none.
int RowOfThread(const Listing& listing, const std::string& thread_url);

enum class Removal {
  Removed,
  NothingListed,  // the list is empty: kNothingToDelete is what the user is told
  NoSuchRow,      // the index names no row: nothing is removed
};
extern const char kNothingToDelete[];

// Removes row `index` of `listing` as the Delete button does: a board's record is deleted; a
// tracked thread is only marked to stop, and its patrol ends it at its next visit (the last
// page, then the address leaves the tracked list); a registration is deleted and its thread
// marked to stop the same way.
Removal RemoveEntry(const Listing& listing, int index);

}  // namespace pio
