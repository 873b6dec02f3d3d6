// Start-up and list selection of the main window.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QTextEdit>

#include "newsletter/window_fixture.h"
#include "platform/version.h"
#include "settings/registry.h"

namespace newsletter_test {
namespace {

using StartupTest = WindowTest;

// The window is created with no list selected, so it opens with nothing chosen, the status panels
// show their idle values, and it creates the Options and Mailing Lists settings keys.
TEST_F(StartupTest, FirstStartHasNoListAndCreatesTheKeys) {
  auto form = NewWindow();
  EXPECT_EQ(form->windowTitle(), "Penwright - No Mail List Selected");
  EXPECT_EQ(ui.Label9->text(), "No Mail List selected");
  EXPECT_TRUE(ui.Label6->isHidden());
  EXPECT_TRUE(ui.Label7->isHidden());
  EXPECT_EQ(form->Panel(1), QString("Version ") + platform::kVersion);
  EXPECT_EQ(form->Panel(2), "Subscribers: 0");
  EXPECT_EQ(form->Panel(3), "Idle");
  settings::TRegistry reg;
  EXPECT_TRUE(reg.KeyExists("\\Software\\Penwright\\Options"));
  EXPECT_TRUE(reg.KeyExists("\\Software\\Penwright\\Mailing Lists"));
  // The list box viewport shows a pointing hand.
  EXPECT_EQ(ui.ListBox1->viewport()->cursor().shape(), Qt::PointingHandCursor);
  // messages collects the text of each message box shown, so an empty vector means the start
  // showed none.
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace newsletter_test
