// The desktop notice back end without a notification service on the session
// bus: the notice goes to the fallback (the Sifter's tray icon message).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/notices.h"

namespace {

TEST(Notices, WithoutANotificationServiceTheFallbackShowsTheNotice) {
  // No session bus at all here (the process has not used one before).
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/penwright-test-bus", 1);
  struct Case {
    const char* what;
    bool fallback_shows;  // the tray icon is shown and takes messages
    bool shown;
  };
  const Case cases[] = {{"tray icon shown", true, true}, {"no tray icon", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> messages;
    auto backend = ui::MakeDesktopNoticeBackend("sifter", [&](const ui::Notice& n) {
      messages.push_back(n.title.toStdString() + ": " + n.text.toStdString());
      return c.fallback_shows;
    });
    EXPECT_EQ(backend->Show({"The Sifter", "2 subscribed", false}), c.shown);
    EXPECT_EQ(messages, std::vector<std::string>{"The Sifter: 2 subscribed"});
  }
  // Without a fallback the notice is dropped, and nothing fails.
  EXPECT_FALSE(ui::MakeDesktopNoticeBackend("penwright")->Show({"Penwright", "Newsletter sent", false}));
}

}  // namespace
