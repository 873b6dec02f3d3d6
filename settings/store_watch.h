// Tells whether the settings store has changed since it was last asked, so a
// window can show what another program (or another part of this one) wrote
// without reading everything again on a timer.
//
// It keeps a connection of its own: SQLite counts the commits of every other
// connection, which includes the one TRegistry uses in this process.
#pragma once

#include <string>

struct sqlite3;

namespace settings {

class TStoreWatch {
 public:
  // Watches the store at path (the current user's by default). The file need
  // not exist yet: its appearance counts as a change.
  explicit TStoreWatch(std::string path = {});
  ~TStoreWatch();
  TStoreWatch(const TStoreWatch&) = delete;
  TStoreWatch& operator=(const TStoreWatch&) = delete;

  // True when some other connection has committed a change since the last
  // call (the first call only sets the mark and says false). Never raises:
  // a store that cannot be read now is asked again at the next call.
  bool Changed();

 private:
  bool Open();
  void Close();

  std::string path_;
  sqlite3* db_ = nullptr;
  long long version_ = -1;  // -1: no mark yet
  bool missed_ = false;     // the store could not be read at the last call
};

}  // namespace settings
