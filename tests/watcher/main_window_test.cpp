/*
 * Tests the main window through the shared window fixture. Each test writes the options first,
 * then builds the form with CreateForm, because the form reads them as it is created. It then
 * calls the button and menu handlers directly and checks the log, the status panels, the tray icon
 * and what the fixture records (tray.shown, error_reports, ended, pop, smtp). Dialogs are answered
 * through ui::SetModalHook, and program launches are caught through platform::SetShellLauncher,
 * which each test sets back to nullptr after its calls.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QToolBar>
#include <QStatusBar>
#include <QToolButton>

#include "platform/shell.h"
#include "settings/ui/options_form.h"
#include "ui/modal.h"
#include "window_fixture.h"

namespace watcher {
namespace {

using testing::WindowFixture;
using Texts = std::vector<std::string>;

// findChild returns nullptr when no child has this object name, so callers that dereference the
// result rely on the button existing.
QToolButton* Button(TForm1& f, const char* name) { return f.findChild<QToolButton*>(name); }

// Reports the buttons in a fixed order (start, stop, options, close) as "name on" or "name off",
// so a failed comparison shows which button differs; a fresh form gives "stopbutton off".
std::vector<std::string> ButtonStates(TForm1& f) {
  std::vector<std::string> out;
  for (const char* name : {"startbutton", "stopbutton", "optionsbutton", "closebutton"}) {
    out.push_back(std::string(name) + (Button(f, name)->isEnabled() ? " on" : " off"));
  }
  return out;
}

using WindowTest = WindowFixture;

// At the desktop's default font and at larger ones, the whole status bar
// and the longest countdown text stay inside the fixed window.
TEST_F(WindowTest, StatusBarFitsTheWindowAtEveryFontSize) {
  const QFont original = QApplication::font();
  // A size of 0.0 keeps the desktop's default font; the other sizes are in points. The font is set
  // before the form is built so that its layout is computed at that size.
  for (double points : {0.0, 11.0, 13.0, 16.0}) {
    SCOPED_TRACE(points);
    QFont font = original;
    if (points > 0) font.setPointSizeF(points);
    QApplication::setFont(font);
    BasicOptions();
    CreateForm();
    TForm1& f = *form;
    f.show();
    QApplication::processEvents();
    QStatusBar* bar = f.statusBar();
    EXPECT_LE(bar->geometry().bottom(), f.height() - 1);
    EXPECT_LE(bar->geometry().right(), f.width() - 1);
    auto* countdown = f.findChild<QLabel*>("Panel2");
    ASSERT_NE(countdown, nullptr);
    // The widest countdown the panel must hold has four digits, so the label's inner width must be
    // at least the pixel width of that text in its own font.
    const int needed = countdown->fontMetrics().horizontalAdvance("Minutes Until Next Event: 9999");
    EXPECT_GE(countdown->contentsRect().width(), needed);
    EXPECT_LE(countdown->geometry().right(), bar->width());
    auto* deleted = f.findChild<QLabel*>("Panel1");
    EXPECT_GE(deleted->contentsRect().width(), deleted->fontMetrics().horizontalAdvance("Deleted - 9999"));
    // Destroys the window so that the next pass builds a new one under the next font.
    form.reset();
  }
  // Puts back the starting font so that later tests lay out at the default size.
  QApplication::setFont(original);
}

TEST_F(WindowTest, FirstLook) {
  BasicOptions();
  CreateForm();
  TForm1& f = *form;
  EXPECT_EQ(f.windowTitle(), "The Sifter");
  // Never smaller than the size people know.
  EXPECT_GE(f.width(), 310);
  EXPECT_GE(f.height(), 229);
  QStringList captions;
  for (const char* name : {"startbutton", "stopbutton", "optionsbutton", "ToolButton1", "traybutton", "closebutton"}) {
    QToolButton* b = Button(f, name);
    ASSERT_NE(b, nullptr) << name;
    captions << b->text();
  }
  EXPECT_EQ(captions, QStringList({"Start", "Stop", "Options", "Veiw Log", "Tray", "Close"}));
  EXPECT_EQ(ButtonStates(f), (Texts{"startbutton on", "stopbutton off", "optionsbutton on", "closebutton on"}));
  EXPECT_EQ(f.PanelText(0), "Added - 0");
  EXPECT_EQ(f.PanelText(1), "Deleted - 0");
  EXPECT_EQ(f.PanelText(2), "Currently Idle");
  EXPECT_FALSE(f.Timer1()->isActive());
  // 60000 ms is one minute, and the timer stays stopped until sifting starts.
  EXPECT_EQ(f.Timer1()->interval(), 60000);
  EXPECT_FALSE(f.TrayIcon1().Active());
  EXPECT_EQ(f.TrayIcon1().ToolTip(), "The Sifter (inactive)");
  // Compares pointers: the tray icon uses the window's own popup menu object, not a copy.
  EXPECT_EQ(f.TrayIcon1().PopupMenu(), f.PopupMenu1());
  QStringList items;
  // Separators are recorded as "-", so the test checks the grouping of the items as well as their
  // order.
  for (QAction* a : f.PopupMenu1()->actions()) items << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(items, QStringList({"Start", "Stop", "-", "Options", "-", "Penwright", "-", "Close"}));
  EXPECT_TRUE(f.LogLines().isEmpty());

  // Every button shows its whole caption inside the fixed window, and the
  // list names keep their strip of 56 pixels above the log.
  f.show();
  QApplication::processEvents();
  // ListBox1 keeps exactly 56 pixels, and ListBox2 takes the rest of the height, so it is larger.
  EXPECT_EQ(f.findChild<QListWidget*>("ListBox1")->height(), 56);
  EXPECT_GT(f.findChild<QListWidget*>("ListBox2")->height(), 56);
  for (const char* name : {"startbutton", "stopbutton", "optionsbutton", "ToolButton1", "traybutton", "closebutton"}) {
    QToolButton* b = Button(f, name);
    EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
    EXPECT_LE(b->geometry().right(), f.width()) << b->objectName().toStdString();
    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->objectName().toStdString();
  }
}

TEST_F(WindowTest, DefaultsReadTheOptionsAndTheSortedListNames) {
  // The argument is the interval in minutes; the countdown (MinutesLeft) starts from that same
  // value.
  BasicOptions("7");
  SetOptionFlag("Systray", true);
  SetOption("POP3 Server", "pop.example.org:1110");
  SetOption("POP3 Timeout", "30");
  SetOption("POP3 Username", "watcher");
  SetOption("SMTP Server", "smtp.example.org");
  {
    // The registry object lives only inside this block, so its keys are written before the form
    // reads them. The keys are created as beta, Alpha, gamma and come back in sorted order.
    settings::TRegistry reg;
    for (const char* name : {"beta", "Alpha", "gamma"}) {
      reg.OpenKey(std::string("\\Software\\Penwright\\Mailing Lists\\") + name, true);
    }
  }
  CreateForm();
  EXPECT_EQ(form->DataFolder(), data);
  EXPECT_EQ(form->IntervalMinutes(), 7);
  EXPECT_EQ(form->MinutesLeft(), 7);
  EXPECT_TRUE(form->StartInTray());
  EXPECT_EQ(form->ListNames(), QStringList({"Alpha", "beta", "gamma"}));
  EXPECT_EQ(pop->server, "pop.example.org:1110");
  EXPECT_EQ(pop->timeout, 30);
  EXPECT_EQ(pop->user, "watcher");
  EXPECT_EQ(smtp->server, "smtp.example.org");
  EXPECT_TRUE(LogTexts().empty());
}

TEST_F(WindowTest, OptionsDialogSavesAndDefaultsRereads) {
  BasicOptions("9");
  CreateForm();
  // The user types an interval that is no number and a new list, and saves.
  auto save = [](const char* interval) {
    ui::SetModalHook([interval](QDialog& dialog) {
      auto& options = static_cast<settings::TOptionsForm&>(dialog);
      EXPECT_EQ(options.OptionsCaller, "Yes");
      options.Edit10->setText(interval);
      options.ComboBox1->setCurrentText("news");
      options.button2Click();
      options.Button3Click();
      return static_cast<int>(QDialog::Accepted);
    });
  };
  // "ten" is no number, so rereading the options fails. It logs one error line, keeps the interval
  // and countdown at 9, and never reaches the list names.
  save("ten");
  form->optionsbuttonClick();
  EXPECT_EQ(form->IntervalMinutes(), 9);
  EXPECT_EQ(form->MinutesLeft(), 9);
  EXPECT_TRUE(form->ListNames().isEmpty()) << "Defaults stops before the list names";
  EXPECT_EQ(LogTexts(), (Texts{" ERR - Unknown Error Received"}));

  // With "4" the reread completes: the interval becomes 4, "news" is listed, and no second log
  // line appears.
  save("4");
  form->Options1Click();
  EXPECT_EQ(form->IntervalMinutes(), 4);
  EXPECT_EQ(form->ListNames(), QStringList({"news"}));
  EXPECT_EQ(LogTexts().size(), 1u);
  EXPECT_TRUE(error_reports.empty());
}

TEST_F(WindowTest, LogTimesAreClockTimes) {
  // No BasicOptions means no interval is set. Each log line starts with an HH:MM:SS clock time
  // before its text.
  CreateForm();  // no interval: Defaults fails and logs
  ASSERT_EQ(form->LogLines().size(), 1);
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d ERR - Unknown Error Received$")
                  .match(form->LogLines()[0])
                  .hasMatch())
      << form->LogLines()[0].toStdString();
}

TEST_F(WindowTest, TrayButtonAndDoubleClick) {
  BasicOptions();
  SetOptionFlag("Systray", true);
  CreateForm();
  form->show();
  // Hiding through the tray button shows the icon and turns StartInTray off, even though Systray
  // was set.
  form->traybuttonClick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->TrayIcon1().Active());
  EXPECT_TRUE(tray.shown);
  EXPECT_FALSE(form->StartInTray());
  // A second click toggles back: the window shows and the icon goes.
  form->traybuttonClick();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(tray.shown);

  // Hide again, then double-click the icon with the left button: this restores the window and
  // deactivates the icon.
  form->traybuttonClick();
  form->TrayIcon1().Backend().OnMouse(TTrayMouse::LeftDoubleClick, {});
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->TrayIcon1().Active());
  EXPECT_FALSE(tray.shown);
}

TEST_F(WindowTest, MinimisingShowsTheIcon) {
  BasicOptions();
  CreateForm();
  form->show();
  // Minimising alone shows the icon; processEvents lets the change of window state reach the form.
  form->showMinimized();
  QApplication::processEvents();
  EXPECT_TRUE(form->isMinimized());
  EXPECT_TRUE(tray.shown);
  form->TrayIcon1().Backend().OnMouse(TTrayMouse::LeftDoubleClick, {});
  QApplication::processEvents();
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->isMinimized());
  EXPECT_FALSE(tray.shown);
}

TEST_F(WindowTest, StartsHiddenInTheTrayWhenTheOptionsSaySo) {
  // Systray on starts hidden with the icon shown; Systray off starts visible with no icon.
  // Resetting the form checks that destroying it removes the icon.
  const struct {
    bool systray;
    bool visible;
  } cases[] = {{true, false}, {false, true}};
  for (const auto& c : cases) {
    BasicOptions();
    SetOptionFlag("Systray", c.systray);
    CreateForm();
    form->ShowAtStart();
    EXPECT_EQ(form->isVisible(), c.visible) << c.systray;
    EXPECT_EQ(tray.shown, !c.visible) << c.systray;
    form.reset();
    EXPECT_FALSE(tray.shown) << "the icon goes with the window";
  }
}

TEST_F(WindowTest, WithoutANotificationAreaTheWindowNeverHides) {
  BasicOptions();
  SetOptionFlag("Systray", true);
  // With no notification area, hiding would leave no way back. ShowAtStart therefore shows the
  // window despite Systray, and the tray button minimises instead.
  tray.available = false;
  CreateForm();
  form->ShowAtStart();
  EXPECT_TRUE(form->isVisible());
  form->traybuttonClick();
  QApplication::processEvents();
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->isMinimized());
}

// Collects every launch and reports success so that the handler goes on; tests clear it before
// use.
std::vector<platform::ShellLaunch> g_launches;
bool RecordLaunch(const platform::ShellLaunch& l) {
  g_launches.push_back(l);
  return true;
}

// Without a program for the log, the window says so instead of nothing.
TEST_F(WindowTest, ViewLogWithoutAProgramForItSaysSo) {
  BasicOptions();
  CreateForm();
  // A launcher that returns false plays a desktop with no program for the file; the report must
  // name the log file.
  platform::SetShellLauncher([](const platform::ShellLaunch&) { return false; });
  form->ToolButton1Click();
  platform::SetShellLauncher(nullptr);
  ASSERT_EQ(error_reports.size(), 1u);
  EXPECT_NE(error_reports[0].find("no program on this desktop to open the log"), std::string::npos) << error_reports[0];
  EXPECT_NE(error_reports[0].find("sifter.log"), std::string::npos) << error_reports[0];
}

TEST_F(WindowTest, ViewLogAndPenwrightGoThroughTheShell) {
  BasicOptions();
  testsupport::WriteFile(data + "/penwright", "#!/bin/sh\n");
  // The file is made executable (0755), so the form has a program to start from the data folder.
  ASSERT_EQ(::chmod((data + "/penwright").c_str(), 0755), 0);
  CreateForm();
  g_launches.clear();
  platform::SetShellLauncher(&RecordLaunch);
  form->ToolButton1Click();
  form->StartPenwright1Click();
  platform::SetShellLauncher(nullptr);
  ASSERT_EQ(g_launches.size(), 2u);
  // The log opens through xdg-open with its full path; the second program starts with the data
  // folder as its working folder.
  EXPECT_EQ(g_launches[0].program, "xdg-open");
  EXPECT_EQ(g_launches[0].arguments, (Texts{data + "/sifter.log"}));
  EXPECT_EQ(g_launches[1].program, data + "/penwright");
  EXPECT_EQ(g_launches[1].folder, data);
}

TEST_F(WindowTest, CloseEndsTheProgram) {
  BasicOptions();
  CreateForm();
  // Closing sets the fixture's ended flag rather than leaving the test process.
  form->Close1Click();
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace watcher
