// While alive, changes the program makes to ListBox1 give no selection
// feedback (only the user's own selections do).
#pragma once

#include "newsletter/main_window.h"

namespace newsletter {

class QuietList {
 public:
  explicit QuietList(TForm1& form) : form_(form) { ++form_.quiet_list_; }
  ~QuietList() { --form_.quiet_list_; }
  QuietList(const QuietList&) = delete;
  QuietList& operator=(const QuietList&) = delete;

 private:
  TForm1& form_;
};

}  // namespace newsletter
