// A notice back end that records the notices instead of showing them, and
// installs itself for the test's lifetime.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/notices.h"

namespace testsupport {

class RecordingNotices {
 public:
  RecordingNotices() : backend_(std::make_shared<Backend>()) { ui::SetNoticeBackend(backend_); }
  ~RecordingNotices() { ui::SetNoticeBackend(nullptr); }
  // "<title>: <text>", with " (trouble)" for a failure.
  const std::vector<std::string>& shown() const { return backend_->shown; }
  void clear() { backend_->shown.clear(); }

 private:
  struct Backend : ui::NoticeBackend {
    std::vector<std::string> shown;
    bool Show(const ui::Notice& n) override {
      shown.push_back(n.title.toStdString() + ": " + n.text.toStdString() + (n.trouble ? " (trouble)" : ""));
      return true;
    }
  };
  std::shared_ptr<Backend> backend_;
};

}  // namespace testsupport
