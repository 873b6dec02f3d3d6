#include "settings/store_watch.h"

#include <sqlite3.h>

#include "settings/registry.h"

namespace settings {

TStoreWatch::TStoreWatch(std::string path) : path_(path.empty() ? TRegistry::DatabasePath() : std::move(path)) {}

TStoreWatch::~TStoreWatch() { Close(); }

bool TStoreWatch::Open() {
  // Never creates the file: that is the store's own business (it gives the
  // file its owner-only mode).
  if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    Close();
    return false;
  }
  // Asked from the window thread: never wait long for a writer.
  sqlite3_busy_timeout(db_, 50);
  return true;
}

void TStoreWatch::Close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  version_ = -1;  // a new connection counts from its own start
}

bool TStoreWatch::Changed() {
  if (!db_ && !Open()) {
    missed_ = true;
    return false;
  }
  sqlite3_stmt* st = nullptr;
  long long version = -1;
  if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW) {
    version = sqlite3_column_int64(st, 0);
  }
  sqlite3_finalize(st);
  if (version < 0) {
    // Busy, or the file went away: start afresh next time, and since
    // anything may have happened meanwhile, report a change then.
    Close();
    missed_ = true;
    return false;
  }
  const bool first = version_ < 0;
  const bool changed = first ? missed_ : version != version_;
  version_ = version;
  missed_ = false;
  return changed;
}

}  // namespace settings
