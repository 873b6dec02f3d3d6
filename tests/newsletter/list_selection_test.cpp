// Start-up, list selection, the settings refresh and the window geometry.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSplitter>
#include <QTextEdit>

#include "newsletter/window_fixture.h"
#include "settings/registry.h"
#include "settings/ui/options_form.h"

namespace newsletter_test {
namespace {

// Adds one helper to the shared window fixture: reading back an option value so tests can check
// what the window stored.
class ListSelectionTest : public WindowTest {
 protected:
  // Reads one named string under the Options key. The tests treat an empty result as "never
  // written", as in HiddenWindowWritesNoGeometry.
  std::string Option(const std::string& name) {
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Options", true);
    return reg.ReadString(name);
  }
};

// With a default list stored before the window exists, start-up alone must select it. That fills
// the title, the three labels, the subscriber pane and the settings taken from the list's values.
TEST_F(ListSelectionTest, DefaultListIsSelectedAtStart) {
  // MakeList takes the name, then string values, then boolean values. Here Append UnSubscribe
  // feeds footer_flag and Unsubscribe feeds unsubscribe_keyword.
  MakeList("News", {{"Return E-mail", "owner@example.org"}, {"Senders Name", "Owner"}, {"Unsubscribe", "bye"}},
           {{"Append UnSubscribe", true}});
  testsupport::WriteFile(ListFile("News", "members.usr"), "b@x.org\r\na@x.org\r\n");
  SetOption("Default List", "News");
  auto form = NewWindow();
  EXPECT_EQ(form->windowTitle(), "Penwright - News");
  EXPECT_EQ(ui.Label9->text(), "List: News");
  EXPECT_EQ(ui.Label6->text(), "Return: owner@example.org");
  EXPECT_EQ(ui.Label7->text(), "Name: Owner");
  EXPECT_FALSE(ui.Label6->isHidden());
  // The file holds b before a, but the entries come back sorted.
  EXPECT_EQ(form->Subscribers().Entries(), (std::vector<std::string>{"a@x.org", "b@x.org"}));
  // The dash stands where a selected position would be, since no subscriber is selected yet out of
  // the 2.
  EXPECT_EQ(form->Panel(2), "Subscribers: -/2");
  EXPECT_TRUE(form->Settings().footer_flag);
  EXPECT_EQ(form->Settings().unsubscribe_keyword, "bye");
  EXPECT_EQ(form->Settings().sender_address, "owner@example.org");
}

// The header text replaces the editor only when Use Header is true and header.txt exists. The
// subject is cleared on every selection.
TEST_F(ListSelectionTest, HeaderIsLoadedOnlyWhenUseHeaderIsOnAndTheFileExists) {
  struct Case {
    const char* name;
    // -1 calls MakeList without the boolean, so the value is missing rather than false.
    int use_header;  // -1 absent, 0 off, 1 on
    bool file;
    QString editor;
  };
  const Case cases[] = {
      {"flag absent", -1, true, ""},
      {"flag off", 0, true, ""},
      {"flag on", 1, true, "Dear reader,"},
      {"flag on, no file", 1, false, ""},
  };
  for (const Case& c : cases) {
    // The "L " prefix makes every name distinct. All lists are made before the window opens, so
    // the selector already knows them.
    const std::string list = std::string("L ") + c.name;
    if (c.use_header < 0) MakeList(list);
    else MakeList(list, {}, {{"Use Header", c.use_header == 1}});
    if (c.file) testsupport::WriteFile(ListFile(list, "header.txt"), "Dear reader,\r\n");
  }
  auto form = NewWindow();
  for (const Case& c : cases) {
    // The editor and subject are filled before each selection so the check shows what the
    // selection itself left there.
    ui.RichEdit1->setPlainText("old text");
    ui.Edit1->setText("old subject");
    ui.ComboBox2->setEditText(QString("L ") + c.name);
    EXPECT_EQ(ui.RichEdit1->toPlainText(), c.editor) << c.name;
    EXPECT_EQ(ui.Edit1->text(), "") << c.name;
  }
  // Neither a missing flag nor a missing file raises a message box.
  EXPECT_TRUE(messages.empty());
}

TEST_F(ListSelectionTest, NameThatIsNoListClearsTheSelectorAndChangesNothingElse) {
  MakeList("News", {{"Return E-mail", "owner@example.org"}});
  testsupport::WriteFile(ListFile("News", "members.usr"), "a@x.org\r\n");
  SetOption("Default List", "News");
  auto form = NewWindow();
  ui.RichEdit1->setPlainText("my newsletter");
  ui.Edit1->setText("subject");
  ui.ComboBox2->setEditText("Nope");
  // Only the selector's text is cleared; the title, label, draft, subject and subscribers keep the
  // previous list.
  EXPECT_EQ(ui.ComboBox2->currentText(), "");
  EXPECT_EQ(form->windowTitle(), "Penwright - News");
  EXPECT_EQ(ui.Label9->text(), "List: News");
  EXPECT_EQ(ui.RichEdit1->toPlainText(), "my newsletter");
  EXPECT_EQ(ui.Edit1->text(), "subject");
  EXPECT_EQ(form->Subscribers().Entries(), std::vector<std::string>{"a@x.org"});

  ui.ComboBox2->setEditText("news");  // names match without regard to case
  // The title takes the case as typed, not as the list was created.
  EXPECT_EQ(form->windowTitle(), "Penwright - news");
}

// A list without the value leaves footer_flag at whatever the previous selection set; only an
// explicit false clears it.
TEST_F(ListSelectionTest, ListWithoutAppendUnsubscribeKeepsThePreviousFooterFlag) {
  MakeList("With", {}, {{"Append UnSubscribe", true}});
  MakeList("Without");
  MakeList("Off", {}, {{"Append UnSubscribe", false}});
  auto form = NewWindow();
  ui.ComboBox2->setEditText("With");
  ui.ComboBox2->setEditText("Without");
  EXPECT_TRUE(form->Settings().footer_flag);
  ui.ComboBox2->setEditText("Off");
  EXPECT_FALSE(form->Settings().footer_flag);
}

TEST_F(ListSelectionTest, ResizeBelowTheMinimumSnapsBackAndWritesTheGeometry) {
  auto form = NewWindow();
  form->show();
  // Events run so the window is really shown before the resize, since geometry is only written for
  // a visible window.
  QApplication::processEvents();
  form->resize(500, 400);
  QApplication::processEvents();
  // The 500 request is raised to the 593 minimum, and the stored width is that corrected value.
  EXPECT_EQ(form->width(), 593);
  EXPECT_EQ(Option("Width"), "593");
  EXPECT_EQ(Option("Height"), std::to_string(form->height()));
  EXPECT_FALSE(Option("Top").empty());
  EXPECT_FALSE(Option("Left").empty());
}

TEST_F(ListSelectionTest, HiddenWindowWritesNoGeometry) {
  auto form = NewWindow();
  form->resize(700, 500);
  // A hidden window's resize writes no Width at all.
  EXPECT_EQ(Option("Width"), "");
}

TEST_F(ListSelectionTest, StoredGeometryIsAppliedAndABadValueIsReported) {
  MakeList("News");
  SetOption("Default List", "News");
  SetOption("Width", "640");
  SetOption("Height", "tall");
  auto form = NewWindow();
  // The unreadable height raises exactly one message naming the bad value, and start-up goes on
  // past it.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("tall")) << messages[0].toStdString();
  EXPECT_EQ(form->windowTitle(), "Penwright - News");  // the default list is still selected
}

TEST_F(ListSelectionTest, SaveCurrentListAsDefault) {
  MakeList("News");
  auto form = NewWindow();
  ui.ComboBox2->setEditText("News");
  ui.SaveCurrentMailListasDefault1->trigger();
  EXPECT_EQ(Option("Default List"), "News");
}

TEST_F(ListSelectionTest, SettingsRefreshShowsServerAndSenderAndNewLists) {
  SetOption("SMTP Server", "mail.example.org");
  SetOption("Sender Name", "Ann");
  auto form = NewWindow();
  EXPECT_EQ(ui.Label4->text(), "SMTP: mail.example.org");
  EXPECT_EQ(ui.Label6->text(), "No return address configured");
  EXPECT_EQ(ui.Label7->text(), "Sender: Ann");
  // No list exists yet, so the selector is empty before the options dialog runs.
  EXPECT_EQ(ui.ComboBox2->count(), 0);

  // The options dialog creates a list; closing it refreshes the selector.
  answers.push_back([](QDialog& d) {
    // The queued answer receives the options dialog when it is shown modally. It types a list
    // name, triggers two of the dialog's buttons, and returns the dialog's result as its exit
    // code.
    auto& o = static_cast<settings::TOptionsForm&>(d);
    o.ComboBox1->setEditText("Fresh");
    o.button2->trigger();
    o.Button3->trigger();
    return o.result();
  });
  ui.Options1->trigger();
  ASSERT_EQ(ui.ComboBox2->count(), 1);
  EXPECT_EQ(ui.ComboBox2->itemText(0), "Fresh");
  EXPECT_EQ(ui.ComboBox2->currentText(), "");  // the selector's text stays
}

TEST_F(ListSelectionTest, EditMenuFollowsTheFocus) {
  auto form = NewWindow();
  form->show();
  form->activateWindow();
  // Making the window active lets the line edit really take focus; the ASSERT stops the test if it
  // did not.
  QApplication::setActiveWindow(form.get());
  ui.RichEdit1->setPlainText("body text");
  ui.Edit1->setText("subject");
  ui.Edit1->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(ui.Edit1->hasFocus());

  ui.SelectAll1->trigger();  // selects the editor's text whatever has the focus
  EXPECT_EQ(ui.RichEdit1->textCursor().selectedText(), "body text");
  ui.Edit1->selectAll();
  ui.Cut1->trigger();  // cut only works in the editor
  EXPECT_EQ(ui.Edit1->text(), "subject");
  EXPECT_EQ(ui.RichEdit1->toPlainText(), "body text");
}

}  // namespace
}  // namespace newsletter_test

namespace newsletter_test {
namespace {

TEST_F(WindowTest, SplitterKeepsTheSubscriberListReadableAndTheEditorUsable) {
  auto form = NewWindow();
  form->resize(900, 500);
  form->show();
  QApplication::processEvents();
  // The width both panes share is the splitter's width minus its handle.
  const int total = ui.Splitter1->width() - ui.Splitter1->handleWidth();
  // In a wide window the list may grow past 300; the editor keeps 240.
  const std::pair<int, int> cases[] = {{50, 121}, {120, 121}, {200, 200}, {400, 400}, {total - 100, total - 240}};
  // Dragged to 50 or 120, the list is raised to its 121 minimum. 200 and 400 are kept as they are.
  // At total-100, the list is held to total-240 so the editor keeps its 240.
  for (const auto& [moved_to, expected] : cases) {
    ui.Splitter1->setSizes({moved_to, total - moved_to});
    // setSizes moves the panes in code, so the window's moved handler is called directly to apply
    // its limits.
    form->Splitter1Moved();
    EXPECT_EQ(ui.ListBox1->width(), expected) << "moved to " << moved_to;
  }
}

// The width the user dragged the list to comes back at the next start; a
// window without one shows a usual address whole.
TEST_F(WindowTest, SubscriberListWidthIsRememberedAcrossStarts) {
  {
    // The inner block destroys the first window before the second one is made, as at the next
    // start.
    auto first = NewWindow();
    first->resize(1000, 500);
    first->show();
    QApplication::processEvents();
    EXPECT_GE(ui.ListBox1->width(), ui.ListBox1->fontMetrics().horizontalAdvance("subscriber@example.org"));
    const int total = ui.Splitter1->width() - ui.Splitter1->handleWidth();
    // 333 is stored by Splitter1Moved and read back by the second window at start-up.
    ui.Splitter1->setSizes({333, total - 333});
    first->Splitter1Moved();
  }
  auto second = NewWindow();
  second->resize(1000, 500);
  second->show();
  QApplication::processEvents();
  EXPECT_EQ(ui.ListBox1->width(), 333);
}

// A stored width that is no number leaves the usual width and no error box.
TEST_F(WindowTest, UnreadableSubscriberListWidthIsPassedOver) {
  SetOption("Subscriber Pane Width", "wide");
  auto form = NewWindow();
  form->resize(900, 500);
  form->show();
  QApplication::processEvents();
  // The list still gets at least its 121 minimum, and no message box appears for the bad value.
  EXPECT_GE(ui.ListBox1->width(), 121);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace newsletter_test
