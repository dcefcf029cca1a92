#include "search/index.h"

#include <sqlite3.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/fs.h"
#include "search/fold.h"
#include "store/data_file.h"

namespace pio::search {
namespace {

// A post's rowid: its thread's id in the high bits, its number in the low ones, so a thread's
// posts are one rowid range (deleted or replaced without a scan) and later threads sort last.
constexpr int kNumberBits = 20;
constexpr std::int64_t RowId(std::int64_t thread, int number) { return (thread << kNumberBits) | number; }

// The index's tokens: each folded character is one, at the bytes it came from (so a snippet
// can be marked on the text as written); space-like characters are none, so a word is found
// across a line break. A character that follows spaces is also told as the token " c" at the
// same place, so a phrase with a space in it finds only text with a space there.
constexpr char32_t kSpacedBit = 0x200000;  // above every code point: a token id of " c"

// Calls emit(token id, from, to, colocated) for each token of `s`. A document gets both tokens
// of a character after spaces; a query gets only the one it asks for.
template <class Emit>
int ForEachToken(std::string_view s, bool document, Emit emit) {
  bool spaced = false, any = false;
  for (std::size_t at = 0; at < s.size();) {
    // Most ASCII is its own folded character.
    const auto byte = static_cast<unsigned char>(s[at]);
    const Folded f = byte > ' ' && byte < 0x7F && !(byte >= 'A' && byte <= 'Z') ? Folded{byte, at + 1} : FoldAt(s, at);
    if (f.code == 0) {
      spaced = any;
    } else {
      const bool marked = spaced;
      spaced = false;
      any = true;
      if (!marked || document)
        if (int rc = emit(f.code, at, f.next, false)) return rc;
      if (marked)
        if (int rc = emit(f.code | kSpacedBit, at, f.next, document)) return rc;
    }
    at = f.next;
  }
  return SQLITE_OK;
}

// The bytes of a token id.
int TokenBytes(char32_t id, char* out) {
  std::string s;
  if (id & kSpacedBit) s += ' ';
  AppendUtf8(s, id & ~kSpacedBit);
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = s[i];
  return static_cast<int>(s.size());
}

int CreateTokenizer(void*, const char**, int, Fts5Tokenizer** out) {
  static int instance;
  *out = reinterpret_cast<Fts5Tokenizer*>(&instance);
  return SQLITE_OK;
}
void DeleteTokenizer(Fts5Tokenizer*) {}
int Tokenize(Fts5Tokenizer*, void* ctx, int flags, const char* text, int length,
             int (*token)(void*, int, const char*, int, int, int)) {
  char bytes[5];
  return ForEachToken(std::string_view(text, static_cast<std::size_t>(length)), (flags & FTS5_TOKENIZE_QUERY) == 0,
                      [&](char32_t id, std::size_t from, std::size_t to, bool colocated) {
                        return token(ctx, colocated ? FTS5_TOKEN_COLOCATED : 0, bytes, TokenBytes(id, bytes),
                                     static_cast<int>(from), static_cast<int>(to));
                      });
}

// The distinct tokens of a post's body, kept so that the post can be taken out of the index
// without its text (the index holds no copy of it): sorted ids, each as a varint of its
// distance from the one before.
std::string TokenSet(std::string_view body) {
  std::vector<char32_t> ids;
  ForEachToken(body, true, [&](char32_t id, std::size_t, std::size_t, bool) {
    ids.push_back(id);
    return 0;
  });
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::string out;
  char32_t last = 0;
  for (char32_t id : ids) {
    for (std::uint32_t d = id - last;; d >>= 7) {
      if (d < 0x80) {
        out += static_cast<char>(d);
        break;
      }
      out += static_cast<char>(0x80 | (d & 0x7F));
    }
    last = id;
  }
  return out;
}

// A text whose tokens are exactly those of a token set (what the index's delete is given in
// place of the post's text): every plain character, then " c" for each spaced one.
std::string TextOfTokenSet(std::string_view set) {
  std::string plain, spaced;
  char32_t id = 0;
  for (std::size_t at = 0; at < set.size();) {
    std::uint32_t d = 0;
    for (int shift = 0; at < set.size() && shift < 28; shift += 7) {
      const auto b = static_cast<unsigned char>(set[at++]);
      d |= static_cast<std::uint32_t>(b & 0x7F) << shift;
      if (b < 0x80) break;
    }
    id += d;
    if (id & kSpacedBit) {
      spaced += ' ';
      AppendUtf8(spaced, id & ~kSpacedBit);
    } else {
      AppendUtf8(plain, id);
    }
  }
  return plain + spaced;
}

void FoldFunction(sqlite3_context* ctx, int, sqlite3_value** args) {
  const unsigned char* text = sqlite3_value_text(args[0]);
  if (!text) {
    sqlite3_result_null(ctx);
    return;
  }
  const std::string folded = FoldText(reinterpret_cast<const char*>(text));
  sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

bool RegisterFunctions(sqlite3* db) {
  fts5_api* api = nullptr;
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT fts5(?1)", -1, &st, nullptr) != SQLITE_OK) return false;
  sqlite3_bind_pointer(st, 1, &api, "fts5_api_ptr", nullptr);
  sqlite3_step(st);
  sqlite3_finalize(st);
  if (!api) return false;
  fts5_tokenizer tokenizer{CreateTokenizer, DeleteTokenizer, Tokenize};
  if (api->xCreateTokenizer(api, "pio", nullptr, &tokenizer, nullptr) != SQLITE_OK) return false;
  return sqlite3_create_function_v2(db, "pio_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, FoldFunction,
                                    nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A prepared statement that finalizes itself.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return rc_ == SQLITE_OK; }
  int rc() const { return rc_; }
  Statement& Bind(int i, std::int64_t v) {
    sqlite3_bind_int64(st_, i, v);
    return *this;
  }
  Statement& Bind(int i, std::string_view v) {
    sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& BindBlob(int i, std::string_view v) {
    sqlite3_bind_blob(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW or SQLITE_DONE when it went well.
  int Step() { return rc_ = sqlite3_step(st_); }
  void Reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  std::int64_t Int(int col) { return sqlite3_column_int64(st_, col); }
  std::string Text(int col) {
    const void* p = sqlite3_column_blob(st_, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st_, col)))
             : std::string();
  }

 private:
  sqlite3_stmt* st_ = nullptr;
  int rc_ = SQLITE_OK;
};

constexpr const char* kSchema =
    "CREATE TABLE thread(id INTEGER PRIMARY KEY, folder BLOB NOT NULL UNIQUE, title TEXT, board TEXT, key TEXT,"
    " state INTEGER, page_size INTEGER, page_time INTEGER, posts INTEGER, markup_bytes INTEGER, markup_hash INTEGER,"
    " markup_start INTEGER);"
    // Names and trips once each: most posts share a handful.
    "CREATE TABLE author(id INTEGER PRIMARY KEY, name TEXT NOT NULL, trip TEXT NOT NULL, UNIQUE(name, trip));"
    // What the filters ask of a post, where its markup lies in the page (the hit and its
    // snippet are read from there), and its token set.
    "CREATE TABLE post_info(id INTEGER PRIMARY KEY, day INTEGER, uid TEXT, author INTEGER, at INTEGER,"
    " length INTEGER, tokens BLOB);"
    // The bodies' tokens only: the text is the page's, so the index keeps no second copy.
    "CREATE VIRTUAL TABLE post USING fts5(body, content='', columnsize=0, tokenize='pio');";

void DeleteFiles(const std::string& store_path) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) platform::DeleteFile(store_path + suffix);
}

}  // namespace

Index::~Index() { Close(); }

void Index::Close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool Index::Note(int rc) {
  if (rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB) damaged_ = true;
  return rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW;
}

bool Index::Exec(const char* sql) { return Note(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }

OpenResult Index::Open(const std::string& store_path) {
  Close();
  damaged_ = false;
  const std::string path = platform::NativePathText(store_path);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK || !RegisterFunctions(db_)) {
      Close();
      DeleteFiles(store_path);
      continue;
    }
    sqlite3_busy_timeout(db_, 10000);
    // Read with every statement finished before anything is changed.
    std::int64_t version = -1, tables = -1;
    bool checked = false;
    {
      Statement v(db_, "PRAGMA user_version");
      if (v.ok() && v.Step() == SQLITE_ROW) version = v.Int(0);
      Statement t(db_, "SELECT count(*) FROM sqlite_master");
      if (t.ok() && t.Step() == SQLITE_ROW) tables = t.Int(0);
      if (version == kIndexVersion) {
        Statement check(db_, "PRAGMA quick_check");
        checked = check.ok() && check.Step() == SQLITE_ROW && check.Text(0) == "ok";
      }
    }
    if (version == 0 && tables == 0) {
      // Nothing was ever created here (a new or empty file): the layout in one transaction.
      // Pages of 2 KiB: a visit that adds a post rewrites a handful of pages through the log,
      // and at 4 KiB those cost more than the page's own growth (the index is as large).
      if (!Exec("PRAGMA page_size=2048") || !Exec("PRAGMA journal_mode=WAL") || !Exec("BEGIN") || !Exec(kSchema) ||
          !Exec(("PRAGMA user_version=" + std::to_string(kIndexVersion)).c_str()) || !Exec("COMMIT")) {
        Close();
        return OpenResult::Failed;
      }
      Exec("PRAGMA synchronous=NORMAL");
      return OpenResult::Created;
    }
    if (checked) {
      Exec("PRAGMA journal_mode=WAL");
      Exec("PRAGMA synchronous=NORMAL");
      return OpenResult::Opened;
    }
    // Damaged or of another layout: the pages are the truth, so it is built anew.
    Close();
    DeleteFiles(store_path);
  }
  return OpenResult::Failed;
}

std::optional<HeldPosts> Index::Held(const std::string& folder) {
  if (!db_) return std::nullopt;
  Statement find(db_, "SELECT markup_bytes, markup_hash FROM thread WHERE folder = ?1");
  if (!find.ok() || find.BindBlob(1, folder).Step() != SQLITE_ROW) {
    Note(find.rc());
    return std::nullopt;
  }
  return HeldPosts{static_cast<std::size_t>(find.Int(0)), find.Int(1)};
}

// Takes the posts of `thread` numbered from..to out of the index (each by its token set);
// how many there were, or -1 when the file could not be written.
std::int64_t Index::DropPosts(std::int64_t thread, int from, int to) {
  std::vector<std::pair<std::int64_t, std::string>> held;
  {
    Statement find(db_, "SELECT id, tokens FROM post_info WHERE id BETWEEN ?1 AND ?2");
    if (!find.ok()) return Note(find.rc()), -1;
    find.Bind(1, RowId(thread, from)).Bind(2, RowId(thread, to));
    while (find.Step() == SQLITE_ROW) held.emplace_back(find.Int(0), find.Text(1));
    if (!Note(find.rc())) return -1;
  }
  if (held.empty()) return 0;
  Statement drop(db_, "INSERT INTO post(post, rowid, body) VALUES('delete', ?1, ?2)");
  if (!drop.ok()) return Note(drop.rc()), -1;
  for (const auto& [id, tokens] : held) {
    if (!Note(drop.Bind(1, id).Bind(2, TextOfTokenSet(tokens)).Step())) return -1;
    drop.Reset();
  }
  Statement forget(db_, "DELETE FROM post_info WHERE id BETWEEN ?1 AND ?2");
  if (!forget.ok() || !Note(forget.Bind(1, RowId(thread, from)).Bind(2, RowId(thread, to)).Step())) return -1;
  return static_cast<std::int64_t>(held.size());
}

std::int64_t Index::AuthorId(const std::string& name, const std::string& trip) {
  Statement find(db_, "SELECT id FROM author WHERE name = ?1 AND trip = ?2");
  if (find.ok() && find.Bind(1, name).Bind(2, trip).Step() == SQLITE_ROW) return find.Int(0);
  if (!Note(find.rc())) return -1;
  Statement add(db_, "INSERT INTO author(name, trip) VALUES(?1, ?2)");
  if (!add.ok() || !Note(add.Bind(1, name).Bind(2, trip).Step())) return -1;
  return sqlite3_last_insert_rowid(db_);
}

bool Index::PutThread(const std::string& folder, const SavedThread& thread, const PageStamp& stamp) {
  if (!db_ || !Exec("BEGIN IMMEDIATE")) return false;
  bool ok = true;
  std::int64_t id = 0, held = 0;
  {
    Statement find(db_, "SELECT id, posts FROM thread WHERE folder = ?1");
    ok = find.ok();
    const int rc = ok ? find.BindBlob(1, folder).Step() : find.rc();
    ok = ok && Note(rc);
    if (ok && rc == SQLITE_ROW) {
      id = find.Int(0);
      held = find.Int(1);
    }
  }
  // Posts read behind held ones are added; any other read replaces the thread's posts.
  const bool append = id != 0 && thread.tail_only;
  if (ok && id == 0) {
    Statement add(db_, "INSERT INTO thread(folder, posts) VALUES(?1, 0)");
    ok = add.ok() && Note(add.BindBlob(1, folder).Step());
    id = sqlite3_last_insert_rowid(db_);
  } else if (ok) {
    // Added posts go where none is held; a post held under an added number goes first.
    int first = append ? (1 << kNumberBits) - 1 : 0;
    if (append)
      for (const SavedPost& p : thread.posts) first = std::min(first, p.number);
    const std::int64_t dropped = DropPosts(id, first, (1 << kNumberBits) - 1);
    ok = dropped >= 0;
    held = append ? held - dropped : 0;
  }
  std::int64_t added = 0;
  if (ok) {
    Statement insert(db_, "INSERT INTO post(rowid, body) VALUES(?1, ?2)");
    Statement info(
        db_, "INSERT INTO post_info(id, day, uid, author, at, length, tokens) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    ok = insert.ok() && info.ok();
    std::map<std::pair<std::string, std::string>, std::int64_t> authors;
    for (std::size_t i = 0; ok && i < thread.posts.size(); ++i) {
      const SavedPost& p = thread.posts[i];
      if (p.number <= 0 || p.number >= (1 << kNumberBits)) continue;
      auto [author, fresh] = authors.try_emplace({p.name, p.trip}, 0);
      if (fresh) author->second = AuthorId(p.name, p.trip);
      ok = author->second >= 0;
      ok = ok && Note(insert.Bind(1, RowId(id, p.number)).Bind(2, p.body).Step());
      insert.Reset();
      info.Bind(1, RowId(id, p.number)).Bind(2, p.day).Bind(3, p.id).Bind(4, author->second);
      info.Bind(5, static_cast<std::int64_t>(p.at)).Bind(6, static_cast<std::int64_t>(p.length));
      info.BindBlob(7, TokenSet(p.body));
      ok = ok && Note(info.Step());
      info.Reset();
      ++added;
    }
  }
  if (ok) {
    Statement update(db_,
                     "UPDATE thread SET title = ?2, board = ?3, key = ?4, state = ?5, page_size = ?6, page_time = ?7,"
                     " posts = ?8, markup_bytes = ?9, markup_hash = ?10, markup_start = ?11 WHERE id = ?1");
    ok = update.ok();
    if (ok) {
      update.Bind(1, id).Bind(2, thread.title).Bind(3, thread.board).Bind(4, thread.key);
      update.Bind(5, static_cast<int>(thread.state)).Bind(6, stamp.size).Bind(7, stamp.modified);
      update.Bind(8, held + added);
      update.Bind(9, static_cast<std::int64_t>(thread.markup.bytes)).Bind(10, thread.markup.hash);
      update.Bind(11, static_cast<std::int64_t>(thread.markup_start));
      ok = Note(update.Step());
    }
  }
  if (ok && Exec("COMMIT")) return true;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool Index::DropThread(const std::string& folder) {
  if (!db_ || !Exec("BEGIN IMMEDIATE")) return false;
  bool ok = true;
  {
    Statement find(db_, "SELECT id FROM thread WHERE folder = ?1");
    ok = find.ok();
    const int rc = ok ? find.BindBlob(1, folder).Step() : find.rc();
    ok = ok && Note(rc);
    if (ok && rc == SQLITE_ROW) {
      const std::int64_t id = find.Int(0);
      ok = DropPosts(id, 0, (1 << kNumberBits) - 1) >= 0;
      Statement forget(db_, "DELETE FROM thread WHERE id = ?1");
      ok = ok && forget.ok() && Note(forget.Bind(1, id).Step());
    }
  }
  if (ok && Exec("COMMIT")) return true;
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

std::map<std::string, PageStamp> Index::Stamps() {
  std::map<std::string, PageStamp> out;
  if (!db_) return out;
  Statement all(db_, "SELECT folder, page_size, page_time FROM thread");
  while (all.ok() && all.Step() == SQLITE_ROW) out[all.Text(0)] = PageStamp{all.Int(1), all.Int(2)};
  Note(all.rc());
  return out;
}

bool Index::MergeStep() {
  if (!db_) return false;
  const int before = sqlite3_total_changes(db_);
  // A negative amount merges every piece, as 'optimize' does, in steps of that many pages;
  // fewer than two changes mean nothing was left to merge.
  if (!Exec("INSERT INTO post(post, rank) VALUES('merge', -256)")) return false;
  return sqlite3_total_changes(db_) - before >= 2;
}

bool Index::Checkpoint() { return db_ && Exec("PRAGMA wal_checkpoint(TRUNCATE)"); }

std::int64_t Index::PostCount() {
  if (!db_) return 0;
  Statement count(db_, "SELECT count(*) FROM post_info");
  return count.ok() && count.Step() == SQLITE_ROW ? count.Int(0) : 0;
}

namespace {

// The words as an FTS5 expression: each a phrase (its characters in a row), joined by `op`.
std::string Phrases(const std::vector<std::string>& words, const char* op) {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += op;
    out += '"';
    for (char c : w) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  return out;
}

// A character of a post's body as the matching sees it: where it is, and whether spaces come
// before it.
struct Unit {
  char32_t code;
  std::size_t from, to;
  bool spaced;
};

std::vector<Unit> UnitsOf(std::string_view text) {
  std::vector<Unit> units;
  units.reserve(text.size() / 2);
  ForEachToken(text, false, [&](char32_t id, std::size_t from, std::size_t to, bool) {
    units.push_back(Unit{id & ~kSpacedBit, from, to, (id & kSpacedBit) != 0});
    return 0;
  });
  return units;
}

constexpr std::size_t kSnippetUnits = 32;

// The body around its first match, the matched characters between '\x01' and '\x02', cut ends
// marked with '…'. A word matches as the index finds it: its characters in a row, spaces in
// the body passed over, and a space in the word only where the body has one.
std::string Snippet(const std::string& body, const std::vector<std::string>& words) {
  const std::vector<Unit> units = UnitsOf(body);
  std::vector<bool> marked(units.size(), false);
  std::size_t first = units.size(), first_length = 0;
  for (const std::string& word : words) {
    const std::vector<Unit> w = UnitsOf(word);
    if (w.empty() || w.size() > units.size()) continue;
    for (std::size_t i = 0; i + w.size() <= units.size(); ++i) {
      std::size_t j = 0;
      while (j < w.size() && units[i + j].code == w[j].code && (j == 0 || !w[j].spaced || units[i + j].spaced)) ++j;
      if (j != w.size()) continue;
      std::fill(marked.begin() + static_cast<std::ptrdiff_t>(i), marked.begin() + static_cast<std::ptrdiff_t>(i + j),
                true);
      if (i < first) first = i, first_length = j;
    }
  }
  std::size_t begin = 0, end = units.size();
  if (units.size() > kSnippetUnits) {
    // The first match about the middle of the window.
    const std::size_t lead = first == units.size() ? 0 : (kSnippetUnits - std::min(first_length, kSnippetUnits)) / 2;
    begin = first == units.size() ? 0 : std::min(first - std::min(first, lead), units.size() - kSnippetUnits);
    end = begin + kSnippetUnits;
  }
  std::string out;
  if (begin > 0) out += "\xE2\x80\xA6";
  std::size_t at = begin == 0 ? 0 : units[begin].from;
  for (std::size_t i = begin; i < end; ++i) {
    out.append(body, at, units[i].from - at);
    if (marked[i] && (i == begin || !marked[i - 1])) out += '\x01';
    out.append(body, units[i].from, units[i].to - units[i].from);
    if (marked[i] && (i + 1 == end || !marked[i + 1])) out += '\x02';
    at = units[i].to;
  }
  if (end == units.size()) out.append(body, at, std::string::npos);
  else out += "\xE2\x80\xA6";
  return out;
}

// A hit as the index holds it, before its post is read from the page.
struct Found {
  Hit hit;
  std::int64_t thread = 0, at = 0, length = 0, markup_start = 0;
};

// Fills each hit's post fields and snippet from its page: the posts of one thread are read in
// one piece of the page from where the index saw them, and the whole page is read only when
// the page has changed under them.
void ReadPosts(std::vector<Found>& found, const std::vector<std::string>& words) {
  constexpr std::int64_t kPieceLimit = 8 << 20;
  for (std::size_t i = 0; i < found.size();) {
    std::size_t next = i;
    std::int64_t from = found[i].at, to = found[i].at + found[i].length;
    while (next < found.size() && found[next].thread == found[i].thread) {
      from = std::min(from, found[next].at);
      to = std::max(to, found[next].at + found[next].length);
      ++next;
    }
    const std::string path = DataPath(FOLDER_SAVE, found[i].hit.folder + "\\index.html");
    std::optional<std::string> piece;
    if (to - from <= kPieceLimit && from >= 0)
      piece = platform::ReadFileHead(path, static_cast<std::size_t>(to - from),
                                     static_cast<std::uint64_t>(found[i].markup_start + from));
    // The hits' posts side by side, made text in one piece.
    std::string posts;
    if (piece)
      for (std::size_t k = i; k < next; ++k) {
        const auto offset = static_cast<std::size_t>(found[k].at - from);
        if (offset + static_cast<std::size_t>(found[k].length) > piece->size()) continue;
        // The anchor's script before the name is left out: it holds nothing a hit shows.
        const std::string_view post =
            std::string_view(*piece).substr(offset, static_cast<std::size_t>(found[k].length));
        const std::size_t name = post.find("id=\"name");
        if (name == std::string_view::npos) continue;
        posts += "<a name=\"#r" + std::to_string(found[k].hit.number) + "\">";
        posts.append(post.substr(name));
      }
    std::vector<SavedPost> read = ReadPostsMarkup(posts);
    bool whole_read = false;
    for (std::size_t k = i, r = 0; k < next; ++k) {
      Hit& h = found[k].hit;
      SavedPost* post = r < read.size() && read[r].number == h.number ? &read[r++] : nullptr;
      if (!post) {
        // The page changed under the index: its posts are read from the whole page.
        if (!whole_read) {
          whole_read = true;
          std::optional<std::string> page = platform::ReadWholeFile(path);
          std::optional<SavedThread> whole = page ? ReadSavedPosts(*page) : std::nullopt;
          read = whole ? std::move(whole->posts) : std::vector<SavedPost>();
        }
        for (SavedPost& p : read)
          if (p.number == h.number) post = &p;
        r = read.size();
      }
      if (!post) continue;
      h.name = std::move(post->name);
      h.trip = std::move(post->trip);
      h.mail = std::move(post->mail);
      h.date = std::move(post->date);
      h.id = std::move(post->id);
      h.snippet = Snippet(post->body, words);
    }
    i = next;
  }
}

}  // namespace

std::optional<std::vector<Hit>> Index::Find(const Query& q, int limit) {
  if (!db_) return std::nullopt;
  std::string sql =
      "SELECT info.id, info.at, info.length, thread.id, thread.folder, thread.title, thread.board,"
      " thread.key, thread.state, thread.markup_start";
  std::string match;
  if (!q.words.empty()) {
    // The index's own order (newest first) so that a common word stops at the limit.
    sql +=
        " FROM post CROSS JOIN post_info AS info ON info.id = post.rowid"
        " CROSS JOIN thread ON thread.id = (post.rowid >> 20) WHERE post MATCH ?1";
    match = "(" + Phrases(q.words, " AND ") + ")";
    if (!q.excluded.empty()) match += " NOT (" + Phrases(q.excluded, " OR ") + ")";
  } else {
    sql += " FROM post_info AS info CROSS JOIN thread ON thread.id = (info.id >> 20) WHERE 1";
    if (!q.excluded.empty()) {
      match = Phrases(q.excluded, " OR ");
      sql += " AND info.id NOT IN (SELECT rowid FROM post WHERE post MATCH ?1)";
    }
  }
  // Filters on threads and names are asked once, not of every post.
  if (!q.board.empty() || !q.title.empty() || q.state) {
    // Of the index's own rowid when there are words, so a post of another thread is passed
    // over before its information is looked up.
    sql += q.words.empty() ? " AND (info.id >> 20)" : " AND (post.rowid >> 20)";
    sql += " IN (SELECT id FROM thread WHERE 1";
    if (!q.board.empty()) sql += " AND instr(pio_fold(board), ?2) > 0";
    if (!q.title.empty()) sql += " AND instr(pio_fold(title), ?3) > 0";
    if (q.state) sql += " AND state = ?9";
    sql += ")";
  }
  if (!q.name.empty() || !q.trip.empty()) {
    sql += " AND info.author IN (SELECT id FROM author WHERE 1";
    if (!q.name.empty()) sql += " AND instr(pio_fold(name), ?4) > 0";
    if (!q.trip.empty()) sql += " AND instr(pio_fold(trip), ?5) > 0";
    sql += ")";
  }
  if (!q.id.empty()) sql += " AND info.uid = ?6";
  if (q.since) sql += " AND info.day >= ?7";
  if (q.until) sql += " AND info.day BETWEEN 1 AND ?8";
  sql += q.words.empty() ? " ORDER BY info.id DESC LIMIT ?10" : " ORDER BY post.rowid DESC LIMIT ?10";
  std::vector<Found> found;
  {
    Statement find(db_, sql.c_str());
    if (!find.ok()) {
      Note(find.rc());
      return std::nullopt;
    }
    if (!match.empty()) find.Bind(1, match);
    if (!q.board.empty()) find.Bind(2, q.board);
    if (!q.title.empty()) find.Bind(3, q.title);
    if (!q.name.empty()) find.Bind(4, q.name);
    if (!q.trip.empty()) find.Bind(5, q.trip);
    if (!q.id.empty()) find.Bind(6, q.id);
    if (q.since) find.Bind(7, q.since);
    if (q.until) find.Bind(8, q.until);
    if (q.state) find.Bind(9, static_cast<int>(*q.state));
    find.Bind(10, limit);
    int rc;
    while ((rc = find.Step()) == SQLITE_ROW) {
      Found f;
      f.hit.number = static_cast<int>(find.Int(0) & ((1 << kNumberBits) - 1));
      f.at = find.Int(1);
      f.length = find.Int(2);
      f.thread = find.Int(3);
      f.hit.folder = find.Text(4);
      f.hit.title = find.Text(5);
      f.hit.board = find.Text(6);
      f.hit.key = find.Text(7);
      f.hit.state = static_cast<ThreadState>(find.Int(8));
      f.markup_start = find.Int(9);
      found.push_back(std::move(f));
    }
    if (!Note(rc)) return std::nullopt;
  }
  ReadPosts(found, q.words);
  std::vector<Hit> hits;
  hits.reserve(found.size());
  for (Found& f : found) hits.push_back(std::move(f.hit));
  return hits;
}

}  // namespace pio::search
