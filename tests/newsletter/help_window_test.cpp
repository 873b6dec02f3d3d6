/*
 * Tests help mode in the real main window and the options dialog. In help mode, clicking, typing
 * in or focusing a field shows its shipped text in the Twhat viewer instead of running the
 * command. A missing text is reported in the main window, while the options dialog passes over it.
 * The trigger and cursor tables must name real controls, and the help command reports a desktop
 * with no program for the help document. Dialogs are answered in order from the fixture's answers
 * queue.
 */
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QApplication>
#include <QTextEdit>
#include <filesystem>

#include "newsletter/help_viewer.h"
#include "newsletter/open_dialog.h"
#include "platform/shell.h"
#include "settings/ui/field_help.h"
#include "settings/ui/options_form.h"
#include "window_fixture.h"

using newsletter::TOpenDialog;

namespace {

class HelpTest : public newsletter_test::WindowTest {
 protected:
  void SetUp() override { window = NewWindow(); }
  // The hook is reset after each test so a lambda that captured a test's locals cannot outlive
  // that test.
  void TearDown() override { TOpenDialog::SetHook(nullptr); }
  void HelpFile(const std::string& name, const std::string& text) {
    testsupport::WriteFile(data() + "/doc/" + name, text);
  }
  // The next dialog is the viewer: its text is recorded, then "Ok, thanks".
  void ExpectViewer() {
    // Checks that the next dialog is the viewer named "what" and records its RichEdit1 text. It
    // then returns Accepted, which stands for pressing "Ok, thanks".
    answers.push_back([this](QDialog& d) {
      EXPECT_EQ(d.objectName(), "what");
      viewer_texts.push_back(static_cast<newsletter::Twhat&>(d).RichEdit1->toPlainText());
      return int(QDialog::Accepted);
    });
  }
  std::unique_ptr<newsletter::TForm1> window;
  std::vector<QString> viewer_texts;
};

void ClickOn(QWidget* w) {
  QPointF at(3, 3);
  QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

}  // namespace

TEST_F(HelpTest, AddAttachmentInHelpModeShowsItsTextAndOpensNoFileDialog) {
  HelpFile("attbut.dat", "Attaches a file.");
  int file_dialogs = 0;
  TOpenDialog::SetHook([&](const TOpenDialog&) {
    ++file_dialogs;
    return QString();
  });
  // BitBtn1 turns help mode on, as the next line checks; Button1 then shows attbut.dat instead of
  // asking for a file.
  ui.BitBtn1->click();
  EXPECT_TRUE(window->InHelpMode());
  ExpectViewer();
  ui.Button1->click();
  EXPECT_EQ(viewer_texts, std::vector<QString>{"Attaches a file."});
  EXPECT_EQ(file_dialogs, 0);
  EXPECT_FALSE(window->InHelpMode());
  // After help mode the list's viewport gets its pointing-hand cursor back.
  EXPECT_EQ(ui.ListBox1->viewport()->cursor().shape(), Qt::PointingHandCursor);
  ui.Button1->click();  // help mode is over: the command runs
  EXPECT_EQ(file_dialogs, 1);
}

TEST_F(HelpTest, EveryMainWindowFieldShowsItsOwnShippedText) {
  // The window reads the texts from the data folder, as installed.
  std::filesystem::copy(std::string(PW_SOURCE_DIR) + "/data/doc", data() + "/doc");
  struct Case {
    const char* file;
    std::function<void()> trigger;
  };
  std::vector<Case> cases = {
      {"delbut.dat", [&] { ui.Button2->click(); }},
      {"subject.dat", [&] { ui.Edit1->setText("typed"); }},
      {"current.dat", [&] { ClickOn(ui.GroupBox1); }},
      {"smtp.dat", [&] { ClickOn(ui.SpinEdit1); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    viewer_texts.clear();
    window->createhelp();
    ExpectViewer();
    c.trigger();
    ASSERT_EQ(viewer_texts.size(), 1u);
    std::string expected = testsupport::ReadFile(data() + "/doc/" + c.file);
    // The expected title is the file's text up to its first CR; the viewer must begin with that
    // line followed by "\n".
    std::string title = expected.substr(0, expected.find('\r'));
    EXPECT_TRUE(viewer_texts[0].startsWith(QString::fromStdString(title + "\n")));
    EXPECT_FALSE(window->InHelpMode());
  }
  // Outside help mode the same actions show nothing.
  ui.Edit1->setText("typed again");
  ClickOn(ui.GroupBox1);
  // messages stays empty, so no viewer or report appears once help mode is over.
  EXPECT_TRUE(messages.empty());
}

TEST_F(HelpTest, AMissingHelpFileIsReportedAndHelpModeStaysUntilABackgroundClick) {
  window->createhelp();
  // The report names the missing delbut.dat, and help mode stays on until FormClick ends it.
  ui.Button2->click();  // no delbut.dat installed
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("delbut.dat"));
  EXPECT_TRUE(window->InHelpMode());
  window->FormClick();
  EXPECT_FALSE(window->InHelpMode());
}

TEST_F(HelpTest, OptionsDialogPassesOverAMissingTextAndStillTogglesTheBox) {
  settings::TOptionsForm& options = *ui.OptionsForm;
  // ToolButton6Click turns help mode on in the options dialog.
  options.ToolButton6Click();
  EXPECT_TRUE(options.InHelpMode());
  bool before = options.CheckBox8->isChecked();
  options.CheckBox8->click();  // no g5.dat
  EXPECT_NE(options.CheckBox8->isChecked(), before);
  EXPECT_FALSE(options.InHelpMode());
  // Neither a dialog nor a message appears: the dialog passes over a missing text without a word.
  EXPECT_TRUE(dialogs_shown.empty());
  EXPECT_TRUE(messages.empty());
}

TEST_F(HelpTest, OptionsDialogShowsItsTextsInTheProgramsViewer) {
  HelpFile("smtpsrvr.dat", "The outgoing server.");
  // Load is needed first so the dialog knows the data folder holding smtpsrvr.dat.
  ui.OptionsForm->Load();  // reads the data folder
  ui.OptionsForm->ToolButton6Click();
  ExpectViewer();
  ClickOn(ui.OptionsForm->Edit6);
  EXPECT_EQ(viewer_texts, std::vector<QString>{"The outgoing server."});
  EXPECT_FALSE(ui.OptionsForm->InHelpMode());
}

TEST_F(HelpTest, EveryTriggerAndCursorControlNamesARealControl) {
  struct Window {
    QWidget* widget;
    const std::vector<settings::HelpTrigger>& triggers;
    const std::vector<const char*>& controls;
  };
  for (const Window& w : {Window{window.get(), settings::MainWindowHelpTriggers(), settings::MainWindowHelpControls()},
                          Window{ui.OptionsForm, settings::OptionsHelpTriggers(), settings::OptionsHelpControls()}}) {
    SCOPED_TRACE(w.widget->objectName().toStdString());
    // Each trigger's control must be a child widget; cursor controls may be either widgets or
    // QActions.
    for (const auto& t : w.triggers) EXPECT_NE(w.widget->findChild<QWidget*>(t.control), nullptr) << t.control;
    for (const char* c : w.controls)
      EXPECT_TRUE(w.widget->findChild<QWidget*>(c) || w.widget->findChild<QAction*>(c)) << c;
  }
  // Tool bar commands among them show the help cursor on their buttons.
  ui.OptionsForm->ToolButton6Click();
  // Of the objects button2 is associated with, every widget that is not a menu must show the help
  // cursor while help mode is on.
  for (QObject* o : ui.OptionsForm->button2->associatedObjects()) {
    if (auto* b = qobject_cast<QWidget*>(o); b && !qobject_cast<QMenu*>(o)) {
      EXPECT_EQ(b->cursor().shape(), Qt::WhatsThisCursor);
    }
  }
  // endhelp turns help mode off again and puts the cursors back.
  ui.OptionsForm->endhelp();
}

// When the desktop has no program for the help document, the window says so
// (before, only the terminal did).
TEST_F(HelpTest, HelpWithoutAProgramToShowItSaysSoInTheWindow) {
  const std::string help = sandbox_.dir() / "penwright.html";
  testsupport::WriteFile(help, "<html></html>");
  // PENWRIGHT_HELP points the help command at the sandbox document, and the third argument 1
  // overwrites any value already set.
  setenv("PENWRIGHT_HELP", help.c_str(), 1);
  struct Case {
    const char* what;
    bool (*launcher)(const platform::ShellLaunch&);
    size_t messages;
  };
  const Case cases[] = {
      {"a program opens it", [](const platform::ShellLaunch&) { return true; }, 0},
      {"no program for it", [](const platform::ShellLaunch&) { return false; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    messages.clear();
    // The launcher stands in for the desktop only around the trigger and is reset to nullptr right
    // after it.
    platform::SetShellLauncher(c.launcher);
    ui.UsingPenwright1->trigger();
    platform::SetShellLauncher(nullptr);
    ASSERT_EQ(messages.size(), c.messages);
    if (c.messages) {
      // The message must give both the reason and the document's path.
      EXPECT_TRUE(messages[0].contains("no program on this desktop to open the help document")) << messages[0].toStdString();
      EXPECT_TRUE(messages[0].contains(QString::fromStdString(help)));
    }
  }
  // The variable is removed so later tests do not see the sandbox path.
  unsetenv("PENWRIGHT_HELP");
}
