// A notification-area backend that only records what was asked of it, and
// lets a test play the user's mouse on the icon.
#pragma once

#include <string>
#include <vector>

#include "watcher/tray_icon.h"

namespace watcher::testing {

class TRecordingTrayBackend : public TTrayIconBackend {
 public:
  // Every call as "add <tip>", "modify <tip>" or "delete".
  struct Record {
    std::vector<std::string> calls;
    bool shown = false;
    bool available = true;  // whether the desktop has a notification area
    std::string tooltip;
  };

  explicit TRecordingTrayBackend(Record* record) : record_(record) {}
  void Add(const QIcon&, const std::string& tooltip) override {
    record_->calls.push_back("add " + tooltip);
    record_->shown = true;
    record_->tooltip = tooltip;
  }
  void Modify(const QIcon&, const std::string& tooltip) override {
    record_->calls.push_back("modify " + tooltip);
    record_->tooltip = tooltip;
  }
  void Delete() override {
    record_->calls.push_back("delete");
    record_->shown = false;
  }
  bool Available() const override { return record_->available; }
  bool ShowMessage(const std::string& title, const std::string& text, bool trouble) override {
    if (!record_->shown) return false;
    record_->calls.push_back("message " + title + ": " + text + (trouble ? " (trouble)" : ""));
    return true;
  }
  void Press(TTrayMouse what, QPoint where = {}) {
    if (OnMouse) OnMouse(what, where);
  }

 private:
  Record* record_;
};

}  // namespace watcher::testing
