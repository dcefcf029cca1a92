// The index of every saved post: one SQLite file, an FTS5 table whose tokenizer makes each
// folded character one token, so any run of characters (one character included) is a phrase
// of consecutive tokens, and Japanese text without spaces is found from any substring. The
// index is derived: what it holds of a thread is always replaced from that thread's page.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "search/query.h"
#include "search/saved_posts.h"

struct sqlite3;

namespace pio::search {

// The index's layout; a file of another number is built anew.
inline constexpr int kIndexVersion = 2;

// Which page the index read a thread from: index.html's size and last write.
struct PageStamp {
  std::int64_t size = 0;
  std::int64_t modified = 0;
  bool operator==(const PageStamp&) const = default;
};

struct Hit {
  std::string folder;  // the thread's folder in Save\ (Shift_JIS, as on disk)
  std::string title, board, key;
  ThreadState state = ThreadState::Live;
  int number = 0;
  std::string name, trip, mail, date, id;
  // The body around the match, the matched characters between '\x01' and '\x02'.
  std::string snippet;
};

enum class OpenResult { Failed, Opened, Created };

class Index {
 public:
  Index() = default;
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;
  ~Index();

  // Opens the file at `path` (a native path, UTF-8). A missing file, one that SQLite finds
  // damaged, and one of another layout are replaced by an empty index: Created.
  OpenResult Open(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  // What the index read of `folder`'s page, for reading only what a rewrite added.
  std::optional<HeldPosts> Held(const std::string& folder);
  // Makes what the index holds of `folder` the thread read from its page, in one transaction:
  // a read of only the posts behind the held ones (tail_only, with Held taken under the same
  // lock) adds them; any other read replaces the thread's posts. False when the file could
  // not be written.
  bool PutThread(const std::string& folder, const SavedThread& thread, const PageStamp& stamp);
  bool DropThread(const std::string& folder);
  // Every thread held, with the page it was read from.
  std::map<std::string, PageStamp> Stamps();
  // One step of merging the index's pieces into one, for smaller files and faster queries
  // after a large build: true while there is more to merge. Steps are short, so a caller that
  // locks around each one keeps page writes waiting only briefly.
  bool MergeStep();
  // Folds the write-ahead log back into the file (after a large build).
  bool Checkpoint();
  // How many posts the index holds.
  std::int64_t PostCount();

  // The posts that match, the newest threads first; none when the query could not run. Each
  // hit's post and snippet are read from its page in Save\ (the index keeps no copy of them);
  // a hit whose page no longer holds its post keeps only what the index knows.
  std::optional<std::vector<Hit>> Find(const Query& query, int limit);

  // True after a call met a damaged file: the caller closes it and builds it anew.
  bool Damaged() const { return damaged_; }

 private:
  bool Exec(const char* sql);
  bool Note(int rc);
  std::int64_t DropPosts(std::int64_t thread, int from, int to);
  std::int64_t AuthorId(const std::string& name, const std::string& trip);
  sqlite3* db_ = nullptr;
  bool damaged_ = false;
};

}  // namespace pio::search
