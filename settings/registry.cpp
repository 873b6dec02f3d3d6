/*
 * Keeps the settings tree in two SQLite tables. "keys" holds each key's path, parent and leaf
 * name; "vals" holds each value by key path and name, with a kind code and its data as text. Db()
 * gives one shared connection per database file, guarded by a mutex and reopened after fork.
 * TRegistry holds only its open key's normalised path and looks up the connection on each call.
 * Writes run in WriteTransaction and recreate the key chain first, and busy or locked results are
 * retried for up to five seconds before ERegistryException.
 */
#include "settings/registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>
#include <mutex>

#include "platform/files.h"
#include "platform/string_list.h"

namespace settings {

namespace {

// Codes kept in vals.kind; ReadString and ReadBool refuse a value whose code differs from the one
// they expect.
enum ValueKind { kText = 1, kFlag = 4 };

// SQLite gives up at once on some lock conflicts (a read lock that must
// become a write lock, the first open of a new file by two programs, the
// recovery after another program died) instead of calling its busy handler.
// Those clear within moments, so they are retried for up to five seconds
// before the user sees an error.
class RetryWhileBusy {
 public:
  bool Again(int rc) {
    // Extended result codes are on, so the low byte gives the primary code: an extended busy code
    // still counts as SQLITE_BUSY.
    int primary = rc & 0xff;
    if (primary != SQLITE_BUSY && primary != SQLITE_LOCKED) return false;
    // start_ is set when the retry object is made at the top of each Exec or Step loop, so the
    // five seconds are counted per operation.
    if (std::chrono::steady_clock::now() - start_ > std::chrono::seconds(5)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// One connection per database file for the whole process.
class Database {
 public:
  explicit Database(std::string path) : path_(std::move(path)) {
    try {
      Open();
    } catch (...) {
      // The destructor does not run when the constructor throws, so a handle that was already
      // opened is closed here.
      if (db_) sqlite3_close_v2(db_);
      throw;
    }
  }
  ~Database() {
    if (db_) sqlite3_close_v2(db_);
  }

  sqlite3* handle() const { return db_; }
  const std::string& path() const { return path_; }

  [[noreturn]] void Fail(const std::string& what) const {
    // db_ is null only when SQLite could not allocate a handle at all.
    std::string detail = db_ ? sqlite3_errmsg(db_) : "out of memory";
    throw ERegistryException(what + " in settings file \"" + path_ + "\": " + detail);
  }

  void Exec(const char* sql) {
    for (RetryWhileBusy retry;;) {
      char* err = nullptr;
      int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
      if (rc == SQLITE_OK) return;
      std::string e = err ? err : "unknown error";
      sqlite3_free(err);
      if (retry.Again(rc)) continue;
      throw ERegistryException("Cannot use settings file \"" + path_ + "\": " + e);
    }
  }

 private:
  void Open() {
    auto slash = path_.rfind('/');
    if (slash != std::string::npos) {
      std::string dir = path_.substr(0, slash);
      if (!platform::DirectoryExists(dir)) {
        platform::ForceDirectories(dir);
        ::chmod(dir.c_str(), 0700);
      }
    }
    // The file holds a mail password: readable by its owner only. SQLite
    // gives its journal files the same mode.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // The descriptor only creates the file with mode 0600. sqlite3_open_v2 below has no create
    // flag, so if this fails, the open fails and raises.
    if (fd >= 0) ::close(fd);
    // FULLMUTEX serialises use of the connection, so the one connection can be shared by threads.
    int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) Fail("Cannot open");
    // The busy timeout covers ordinary lock waits, and RetryWhileBusy covers the conflicts for
    // which SQLite skips the handler.
    sqlite3_busy_timeout(db_, 5000);
    sqlite3_extended_result_codes(db_, 1);
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    // NOCASE on every path and name column makes lookups and primary keys case-insensitive. The
    // root has no row, and its children have the parent "".
    Exec(
        "CREATE TABLE IF NOT EXISTS keys("
        " path TEXT PRIMARY KEY COLLATE NOCASE,"
        " parent TEXT NOT NULL COLLATE NOCASE,"
        " name TEXT NOT NULL COLLATE NOCASE) WITHOUT ROWID;"
        "CREATE INDEX IF NOT EXISTS keys_parent ON keys(parent);"
        "CREATE TABLE IF NOT EXISTS vals("
        " path TEXT NOT NULL COLLATE NOCASE,"
        " name TEXT NOT NULL COLLATE NOCASE,"
        " kind INTEGER NOT NULL,"
        " data TEXT NOT NULL,"
        " PRIMARY KEY(path, name)) WITHOUT ROWID;");
  }

  std::string path_;
  sqlite3* db_ = nullptr;
};

std::mutex g_mutex;

Database& Db() {
  // Keyed by path, so a changed DatabasePath opens a new connection. Connections stay open until
  // the process ends.
  static std::map<std::string, std::unique_ptr<Database>> open;
  static pid_t owner = ::getpid();
  std::string path = TRegistry::DatabasePath();
  std::lock_guard lock(g_mutex);
  if (owner != ::getpid()) {
    // A forked child must not use its parent's connections; they are left
    // unclosed so that closing cannot disturb the parent's locks.
    for (auto& entry : open) (void)entry.second.release();
    open.clear();
    owner = ::getpid();
  }
  auto it = open.find(path);
  // When the Database constructor throws, nothing is inserted, so the next call tries to open
  // again.
  if (it == open.end()) it = open.emplace(path, std::make_unique<Database>(path)).first;
  return *it->second;
}

// A prepared statement that finalises itself.
class Stmt {
 public:
  Stmt(Database& db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db.handle(), sql, -1, &st_, nullptr) != SQLITE_OK) db.Fail("Cannot read");
  }
  ~Stmt() { sqlite3_finalize(st_); }
  Stmt& Bind(int i, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so temporaries such as ParentOf(p) can be
    // bound.
    sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& Bind(int i, int v) {
    sqlite3_bind_int(st_, i, v);
    return *this;
  }
  // True while a row is available.
  bool Step() {
    for (RetryWhileBusy retry;;) {
      int rc = sqlite3_step(st_);
      if (rc == SQLITE_ROW) {
        stepped_ = true;
        return true;
      }
      if (rc == SQLITE_DONE) return false;
      // A statement that has given no row yet can start over.
      if (!stepped_ && retry.Again(rc)) {
        sqlite3_reset(st_);
        continue;
      }
      // Fail never returns, which ends the loop.
      db_.Fail(sqlite3_stmt_readonly(st_) ? "Cannot read" : "Cannot write");
    }
  }
  std::string Text(int col) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
    // The byte count keeps the text exact, and a NULL column gives "".
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(st_, col))) : std::string();
  }
  int Int(int col) { return sqlite3_column_int(st_, col); }

 private:
  Database& db_;
  sqlite3_stmt* st_ = nullptr;
  bool stepped_ = false;
};

// "Software\Penwright" gives "Software", and "Software" gives "", the root.
std::string ParentOf(const std::string& path) {
  auto p = path.rfind('\\');
  return p == std::string::npos ? std::string() : path.substr(0, p);
}

std::string LeafOf(const std::string& path) {
  auto p = path.rfind('\\');
  return p == std::string::npos ? path : path.substr(p + 1);
}

bool KeyRowExists(Database& db, const std::string& path) {
  if (path.empty()) return true;  // the root always exists
  Stmt s(db, "SELECT 1 FROM keys WHERE path = ?1");
  s.Bind(1, path);
  return s.Step();
}

// Inserts path and every missing key above it (inside the caller's
// transaction when there is one).
void CreateKeyChain(Database& db, const std::string& path) {
  // For "A\B\C" it inserts (A\B\C, A\B, C), then (A\B, A, B), then (A, "", A); INSERT OR IGNORE
  // leaves rows that already exist.
  std::string p = path;
  while (!p.empty()) {
    Stmt s(db, "INSERT OR IGNORE INTO keys(path, parent, name) VALUES(?1, ?2, ?3)");
    s.Bind(1, p).Bind(2, ParentOf(p)).Bind(3, LeafOf(p));
    s.Step();
    p = ParentOf(p);
  }
}

// Runs body inside one write transaction (taken at once, so that a busy
// database is waited for before anything is read).
template <typename F>
void WriteTransaction(Database& db, F body) {
  // IMMEDIATE takes the write lock now, and Exec retries it while busy.
  db.Exec("BEGIN IMMEDIATE");
  try {
    body();
    db.Exec("COMMIT");
  } catch (...) {
    // The rollback's own error is ignored so that the exception which caused it propagates.
    sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace

// "\Software//Penwright\" becomes "Software\Penwright": separators at the start are dropped
// because out is still empty, and "/" counts as "\".
std::string NormalizeKeyPath(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!out.empty() && out.back() != '\\') out += '\\';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

std::string TRegistry::DatabasePath() { return platform::ConfigHome() + "/penwright/registry.db"; }

TRegistry::TRegistry() = default;
TRegistry::~TRegistry() = default;

bool TRegistry::OpenKey(const std::string& path, bool can_create) {
  std::string p = NormalizeKeyPath(path);
  Database& db = Db();
  // An absent key without can_create returns false and leaves the previously open key in place.
  if (!KeyRowExists(db, p)) {
    if (!can_create) return false;
    // The existence check is outside the transaction, but CreateKeyChain ignores rows that already
    // exist, so a key created meanwhile by another program does no harm.
    WriteTransaction(db, [&] { CreateKeyChain(db, p); });
  }
  current_ = p;
  open_ = true;
  return true;
}

void TRegistry::CloseKey() {
  current_.clear();
  open_ = false;
}

bool TRegistry::KeyExists(const std::string& path) { return KeyRowExists(Db(), NormalizeKeyPath(path)); }

void TRegistry::RequireKey() const {
  if (!open_) throw ERegistryException("No settings key is open");
}

std::string TRegistry::ReadString(const std::string& name) {
  RequireKey();
  Stmt s(Db(), "SELECT kind, data FROM vals WHERE path = ?1 AND name = ?2");
  s.Bind(1, current_).Bind(2, name);
  if (!s.Step()) return {};
  if (s.Int(0) != kText) throw ERegistryException("Invalid data type for \"" + name + "\": it is not a text value");
  return s.Text(1);
}

void TRegistry::WriteString(const std::string& name, const std::string& value) {
  RequireKey();
  Database& db = Db();
  WriteTransaction(db, [&] {
    // The chain is rebuilt in case another program deleted the key since OpenKey, so a value is
    // never left without its key.
    CreateKeyChain(db, current_);
    Stmt s(db, "INSERT OR REPLACE INTO vals(path, name, kind, data) VALUES(?1, ?2, ?3, ?4)");
    s.Bind(1, current_).Bind(2, name).Bind(3, kText).Bind(4, value);
    s.Step();
  });
}

bool TRegistry::ReadBool(const std::string& name) {
  RequireKey();
  Stmt s(Db(), "SELECT kind, data FROM vals WHERE path = ?1 AND name = ?2");
  s.Bind(1, current_).Bind(2, name);
  if (!s.Step())
    throw ERegistryException("The value \"" + name + "\" does not exist in \"\\" + current_ + "\"");
  if (s.Int(0) != kFlag) throw ERegistryException("Invalid data type for \"" + name + "\": it is not a flag");
  // Any data other than "0" reads as true.
  return s.Text(1) != "0";
}

void TRegistry::WriteBool(const std::string& name, bool value) {
  RequireKey();
  Database& db = Db();
  WriteTransaction(db, [&] {
    CreateKeyChain(db, current_);
    Stmt s(db, "INSERT OR REPLACE INTO vals(path, name, kind, data) VALUES(?1, ?2, ?3, ?4)");
    s.Bind(1, current_).Bind(2, name).Bind(3, kFlag).Bind(4, std::string(value ? "1" : "0"));
    s.Step();
  });
}

bool TRegistry::ValueExists(const std::string& name) {
  RequireKey();
  Stmt s(Db(), "SELECT 1 FROM vals WHERE path = ?1 AND name = ?2");
  s.Bind(1, current_).Bind(2, name);
  return s.Step();
}

bool TRegistry::DeleteValue(const std::string& name) {
  RequireKey();
  Database& db = Db();
  bool existed = false;
  WriteTransaction(db, [&] {
    // The test uses the same connection inside the transaction, so the answer matches what the
    // delete removes.
    existed = ValueExists(name);
    Stmt s(db, "DELETE FROM vals WHERE path = ?1 AND name = ?2");
    s.Bind(1, current_).Bind(2, name);
    s.Step();
  });
  return existed;
}

std::vector<std::string> TRegistry::KeyNames() {
  RequireKey();
  Stmt s(Db(), "SELECT name FROM keys WHERE parent = ?1 ORDER BY name COLLATE NOCASE");
  s.Bind(1, current_);
  std::vector<std::string> names;
  while (s.Step()) names.push_back(s.Text(0));
  return names;
}

std::vector<std::string> TRegistry::ValueNames() {
  RequireKey();
  Stmt s(Db(), "SELECT name FROM vals WHERE path = ?1 ORDER BY name COLLATE NOCASE");
  s.Bind(1, current_);
  std::vector<std::string> names;
  while (s.Step()) names.push_back(s.Text(0));
  return names;
}

void TRegistry::GetKeyNames(platform::TStringList& names) {
  names.Clear();
  for (auto& n : KeyNames()) names.Add(n);
}

bool TRegistry::DeleteKey(const std::string& path) {
  std::string p = NormalizeKeyPath(path);
  // The empty path is the root, which has no row.
  if (p.empty()) throw ERegistryException("The root key cannot be deleted");
  Database& db = Db();
  bool existed = false;
  WriteTransaction(db, [&] {
    existed = KeyRowExists(db, p);
    // Matches the key and every path that starts with it followed by "\", ignoring case. "A\B"
    // removes "A\B\C" but not "A\BC".
    const char* below = "(path = ?1 OR (length(path) > length(?1) AND substr(path, 1, length(?1) + 1) = (?1 || '\\') COLLATE NOCASE))";
    Stmt v(db, (std::string("DELETE FROM vals WHERE ") + below).c_str());
    v.Bind(1, p);
    v.Step();
    Stmt k(db, (std::string("DELETE FROM keys WHERE ") + below).c_str());
    k.Bind(1, p);
    // Values and keys go in one transaction. Another TRegistry still open on a deleted key
    // recreates it at its next write.
    k.Step();
  });
  return existed;
}

}  // namespace settings
