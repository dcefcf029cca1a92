#include "search/index.h"

#include <sqlite3.h>

#include <string_view>

#include "platform/fs.h"
#include "search/fold.h"

namespace pio::search {
namespace {

// A post's rowid: its thread's id in the high bits, its number in the low ones, so a thread's
// posts are one rowid range (deleted or replaced without a scan) and later threads sort last.
constexpr int kNumberBits = 20;
constexpr std::int64_t RowId(std::int64_t thread, int number) { return (thread << kNumberBits) | number; }

int EncodeUtf8(char32_t c, char* out) {
  std::string s;
  AppendUtf8(s, c);
  for (std::size_t i = 0; i < s.size(); ++i) out[i] = s[i];
  return static_cast<int>(s.size());
}

// The tokenizer: each folded character is a token at the bytes it came from (so snippets
// mark the text as written); space-like characters are none.
int CreateTokenizer(void*, const char**, int, Fts5Tokenizer** out) {
  static int instance;
  *out = reinterpret_cast<Fts5Tokenizer*>(&instance);
  return SQLITE_OK;
}
void DeleteTokenizer(Fts5Tokenizer*) {}
int Tokenize(Fts5Tokenizer*, void* ctx, int, const char* text, int length,
             int (*token)(void*, int, const char*, int, int, int)) {
  const std::string_view s(text, static_cast<std::size_t>(length));
  char bytes[4];
  for (std::size_t at = 0; at < s.size();) {
    const Folded f = FoldAt(s, at);
    if (f.code != 0) {
      const int n = EncodeUtf8(f.code, bytes);
      if (int rc = token(ctx, 0, bytes, n, static_cast<int>(at), static_cast<int>(f.next))) return rc;
    }
    at = f.next;
  }
  return SQLITE_OK;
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
    " state INTEGER, page_size INTEGER, page_time INTEGER, posts INTEGER, markup_bytes INTEGER, markup_hash INTEGER);"
    "CREATE VIRTUAL TABLE post USING fts5(body, name UNINDEXED, trip UNINDEXED, mail UNINDEXED, date UNINDEXED,"
    " day UNINDEXED, uid UNINDEXED, tokenize='pio');";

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
      if (!Exec("PRAGMA journal_mode=WAL") || !Exec("BEGIN") || !Exec(kSchema) ||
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
  } else if (ok && !append) {
    Statement drop(db_, "DELETE FROM post WHERE rowid BETWEEN ?1 AND ?2");
    ok = drop.ok() && Note(drop.Bind(1, RowId(id, 0)).Bind(2, RowId(id, (1 << kNumberBits) - 1)).Step());
  }
  std::int64_t added = 0;
  if (ok) {
    Statement insert(db_,
                     "INSERT OR REPLACE INTO post(rowid, body, name, trip, mail, date, day, uid)"
                     " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    ok = insert.ok();
    for (std::size_t i = 0; ok && i < thread.posts.size(); ++i) {
      const SavedPost& p = thread.posts[i];
      if (p.number <= 0 || p.number >= (1 << kNumberBits)) continue;
      insert.Bind(1, RowId(id, p.number)).Bind(2, p.body).Bind(3, p.name).Bind(4, p.trip).Bind(5, p.mail);
      insert.Bind(6, p.date).Bind(7, p.day).Bind(8, p.id);
      ok = Note(insert.Step());
      insert.Reset();
      ++added;
    }
  }
  if (ok) {
    Statement update(db_,
                     "UPDATE thread SET title = ?2, board = ?3, key = ?4, state = ?5, page_size = ?6, page_time = ?7,"
                     " posts = ?8, markup_bytes = ?9, markup_hash = ?10 WHERE id = ?1");
    ok = update.ok();
    if (ok) {
      update.Bind(1, id).Bind(2, thread.title).Bind(3, thread.board).Bind(4, thread.key);
      update.Bind(5, static_cast<int>(thread.state)).Bind(6, stamp.size).Bind(7, stamp.modified);
      update.Bind(8, (append ? held : 0) + added);
      update.Bind(9, static_cast<std::int64_t>(thread.markup.bytes)).Bind(10, thread.markup.hash);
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
      Statement drop(db_, "DELETE FROM post WHERE rowid BETWEEN ?1 AND ?2");
      ok = drop.ok() && Note(drop.Bind(1, RowId(id, 0)).Bind(2, RowId(id, (1 << kNumberBits) - 1)).Step());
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
  Statement count(db_, "SELECT count(*) FROM post");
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

}  // namespace

std::optional<std::vector<Hit>> Index::Find(const Query& q, int limit) {
  if (!db_) return std::nullopt;
  std::string sql =
      "SELECT thread.folder, thread.title, thread.board, thread.key, thread.state, post.rowid, post.name, post.trip,"
      " post.mail, post.date, post.uid, snippet(post, 0, char(1), char(2), '\xE2\x80\xA6', 32)"
      " FROM post CROSS JOIN thread ON thread.id = (post.rowid >> 20) WHERE 1";
  std::string match;
  if (!q.words.empty()) {
    match = "(" + Phrases(q.words, " AND ") + ")";
    if (!q.excluded.empty()) match += " NOT (" + Phrases(q.excluded, " OR ") + ")";
    sql += " AND post MATCH ?1";
  } else if (!q.excluded.empty()) {
    match = Phrases(q.excluded, " OR ");
    sql += " AND post.rowid NOT IN (SELECT rowid FROM post WHERE post MATCH ?1)";
  }
  if (!q.board.empty()) sql += " AND instr(pio_fold(thread.board), ?2) > 0";
  if (!q.title.empty()) sql += " AND instr(pio_fold(thread.title), ?3) > 0";
  if (!q.name.empty()) sql += " AND instr(pio_fold(post.name), ?4) > 0";
  if (!q.trip.empty()) sql += " AND instr(pio_fold(post.trip), ?5) > 0";
  if (!q.id.empty()) sql += " AND post.uid = ?6";
  if (q.since) sql += " AND post.day >= ?7";
  if (q.until) sql += " AND post.day BETWEEN 1 AND ?8";
  if (q.state) sql += " AND thread.state = ?9";
  sql += " ORDER BY post.rowid DESC LIMIT ?10";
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
  std::vector<Hit> hits;
  int rc;
  while ((rc = find.Step()) == SQLITE_ROW) {
    Hit h;
    h.folder = find.Text(0);
    h.title = find.Text(1);
    h.board = find.Text(2);
    h.key = find.Text(3);
    h.state = static_cast<ThreadState>(find.Int(4));
    h.number = static_cast<int>(find.Int(5) & ((1 << kNumberBits) - 1));
    h.name = find.Text(6);
    h.trip = find.Text(7);
    h.mail = find.Text(8);
    h.date = find.Text(9);
    h.id = find.Text(10);
    h.snippet = find.Text(11);
    hits.push_back(std::move(h));
  }
  if (!Note(rc)) return std::nullopt;
  return hits;
}

}  // namespace pio::search
