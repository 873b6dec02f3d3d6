/*
 * Exercises TTrayIcon over a recording backend that logs each add, modify and delete call and the
 * last tooltip, and that fakes mouse events through Press. The icon reaches the backend only while
 * active and adds or deletes once per change of state. It clips tooltips to 62 bytes without
 * splitting a letter, sends the tooltip again after the event loop runs, and removes itself when
 * destroyed. Right-clicks show the menu before the handler runs.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>

#include "recording_tray_backend.h"
#include "watcher/tray_icon.h"

namespace watcher {
namespace {

using testing::TRecordingTrayBackend;
using Calls = std::vector<std::string>;

// record comes first among the fields, so it is destroyed last and outlives the icon and the
// backend that write into it.
struct TrayFixture : ::testing::Test {
  TRecordingTrayBackend::Record record;
  TRecordingTrayBackend* backend = nullptr;
  std::unique_ptr<TTrayIcon> icon;

  void SetUp() override {
    auto b = std::make_unique<TRecordingTrayBackend>(&record);
    // A raw pointer is taken before ownership moves into the icon, so tests can still call Press.
    backend = b.get();
    icon = std::make_unique<TTrayIcon>(std::move(b));
    // A fixed pointer position makes the right-click coordinates and the menu position
    // predictable.
    icon->PointerPosition = [] { return QPoint(40, 7); };
  }
};

TEST_F(TrayFixture, ActiveAddsAndRemovesOnce) {
  icon->SetToolTip("tip");
  EXPECT_TRUE(record.calls.empty()) << "an inactive icon is not touched";
  icon->SetActive(true);
  icon->SetActive(true);
  EXPECT_EQ(record.calls, (Calls{"add tip"}));
  icon->SetToolTip("other");
  icon->SetActive(false);
  icon->SetActive(false);
  // The tooltip change made while active is sent as "modify"; setting the same state twice adds
  // nothing.
  EXPECT_EQ(record.calls, (Calls{"add tip", "modify other", "delete"}));
  icon->SetToolTip("after");
  EXPECT_EQ(record.calls.size(), 3u);
}

TEST_F(TrayFixture, ToolTipIsCutTo62) {
  std::string seventy(70, 'x');
  // 70 letters cycling from a to z, so a cut at any other length would show in the compare.
  for (int i = 0; i < 70; ++i) seventy[i] = static_cast<char>('a' + i % 26);
  icon->SetActive(true);
  icon->SetToolTip(seventy);
  EXPECT_EQ(icon->ToolTip(), seventy.substr(0, 62));
  EXPECT_EQ(record.tooltip, seventy.substr(0, 62));
  // A multi-byte letter across the limit is left out whole.
  icon->SetToolTip(std::string(61, 'a') + "\xC3\xA9");
  EXPECT_EQ(icon->ToolTip(), std::string(61, 'a'));
}

TEST_F(TrayFixture, EmptyToolTipIsAppliedAgainAfterTheIconIsAdded) {
  icon->SetActive(true);
  EXPECT_EQ(record.calls, (Calls{"add "}));
  // The repeat is queued: it appears only once pending events are processed.
  QApplication::processEvents();
  EXPECT_EQ(record.calls, (Calls{"add ", "modify "}));
}

TEST_F(TrayFixture, DestroyingAnActiveIconRemovesIt) {
  icon->SetActive(true);
  icon.reset();
  EXPECT_FALSE(record.shown);
}

TEST_F(TrayFixture, MouseEventsReachTheirHandlers) {
  Calls events;
  icon->OnClick = [&](QObject* s) { events.push_back(s == icon.get() ? "click" : "click from elsewhere"); };
  icon->OnDblClick = [&](QObject*) { events.push_back("double"); };
  icon->OnRightClick = [&](QObject*, TTrayButton b, Qt::KeyboardModifiers shift, int x, int y) {
    events.push_back("right " + std::to_string(b == TTrayButton::Right) + " " +
                     std::to_string(shift == Qt::NoModifier) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  backend->Press(TTrayMouse::LeftUp);
  backend->Press(TTrayMouse::LeftDoubleClick);
  // Other is ignored: no handler records anything for it.
  backend->Press(TTrayMouse::Other);
  // No popup menu assigned: the handler is still called.
  backend->Press(TTrayMouse::RightUp);
  // The right-click handler gets button Right, no modifiers and the pointer position 40,7.
  EXPECT_EQ(events, (Calls{"click", "double", "right 1 1 40,7"}));
}

TEST_F(TrayFixture, RightClickShowsTheMenuBeforeTheHandler) {
  QMenu menu;
  Calls events;
  icon->SetPopupMenu(&menu);
  icon->ShowPopup = [&](QMenu* m, QPoint at) {
    // Only the x of the position is recorded; 40 shows the menu opens at the pointer.
    events.push_back(std::string(m == &menu ? "menu" : "other menu") + " at " + std::to_string(at.x()));
  };
  icon->OnRightClick = [&](QObject*, TTrayButton, Qt::KeyboardModifiers, int, int) { events.push_back("handler"); };
  backend->Press(TTrayMouse::RightUp);
  EXPECT_EQ(events, (Calls{"menu at 40", "handler"}));
}

}  // namespace
}  // namespace watcher
