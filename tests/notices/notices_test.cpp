// A notice as the desktop's notification service receives it: a private
// session bus (dbus-run-session), a stand-in service owning
// org.freedesktop.Notifications, and the programs' back end sending to it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/test_support.h"

namespace {

std::string RunInPrivateSession(const std::string& send_arguments) {
  testsupport::TempDir dir;
  const std::string out = dir / "served.txt";
  // The service first; the notice only once it owns its name.
  const std::string script = "'" PW_NOTICE_PEER "' serve > '" + out +
                             "' & for i in \\$(seq 100); do grep -q ready '" + out +
                             "' && break; sleep 0.1; done; '" PW_NOTICE_PEER "' send " + send_arguments +
                             "; wait; cat '" + out + "'";
  const std::string command = "env -u DISPLAY dbus-run-session -- sh -c \"" + script + "\" 2>/dev/null";
  std::string text;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return text;
  char buf[1024];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
  ::pclose(p);
  return text;
}

TEST(Notices, TheNotificationServiceGetsTitleTextUrgencyAndIcon) {
  const std::pair<std::string, std::string> cases[] = {
      {"'The Sifter' '2 subscribed, 1 unsubscribed'", "ready\nThe Sifter|2 subscribed, 1 unsubscribed|1|sifter\n"},
      {"Penwright 'Newsletter not sent: Error' trouble", "ready\nPenwright|Newsletter not sent: Error|2|sifter\n"},
  };
  for (const auto& [arguments, served] : cases) EXPECT_EQ(RunInPrivateSession(arguments), served) << arguments;
}

}  // namespace
