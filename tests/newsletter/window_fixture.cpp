/*
 * Gives window tests a main window with its controls looked up by object name, a private data
 * folder and settings keys, and scripted answers for dialogs. The constructor creates the data
 * folder, stores it as the "Path" option, and installs modal and message hooks that record what is
 * shown; the destructor removes both hooks. NewWindow builds the window and fills ui through
 * FindControls, so ui is usable only after it. Answers must be queued before the action that opens
 * their dialog, and they are used front first.
 */
#include "newsletter/window_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>
#include <filesystem>

#include "newsletter/name_dialog.h"
#include "newsletter/progress_window.h"
#include "newsletter/subscriber_dialogs.h"
#include "settings/registry.h"
#include "settings/ui/options_form.h"
#include "ui/modal.h"

namespace newsletter_test {

namespace {

// A missing name records a failure but does not stop the test; the pointer is left null and the
// test goes on.
template <class T>
void Find(QObject& root, T*& control, const QString& name,
          Qt::FindChildOptions options = Qt::FindChildrenRecursively) {
  control = root.findChild<T*>(name, options);
  if (!control) ADD_FAILURE() << "no control " << name.toStdString();
}

}  // namespace

// The member's own name is the object name searched for, so each Controls member must be named
// exactly like its control. __VA_OPT__ passes search options only when some are given.
#define FIND(root, member, ...) Find(root, c.member, #member __VA_OPT__(, ) __VA_ARGS__)

Controls FindControls(newsletter::TForm1& window) {
  Controls c;
  // Searched where each kind lives, so that a dialog's control of the same
  // name (every dialog has its "Edit1" or "Button1") is never taken.
  FIND(window, ToolBar1);
  FIND(window, StatusBar1);
  FIND(window, PopupMenu1);
  // StatusPanel0 to StatusPanel3 are looked up inside the status bar, so StatusBar1 must be found
  // before this loop.
  for (int i = 0; i < 4; ++i) Find(*c.StatusBar1, c.StatusPanels[i], QString("StatusPanel%1").arg(i));
  c.Client = window.centralWidget();
  FIND(*c.Client, Label1); FIND(*c.Client, ComboBox2); FIND(*c.Client, Label2); FIND(*c.Client, SpinEdit1);
  FIND(*c.Client, BitBtn1); FIND(*c.Client, Label3); FIND(*c.Client, Edit1); FIND(*c.Client, Label10);
  FIND(*c.Client, ComboBox1); FIND(*c.Client, Button1); FIND(*c.Client, Button2); FIND(*c.Client, GroupBox1);
  FIND(*c.Client, Label9); FIND(*c.Client, Label4); FIND(*c.Client, Label6); FIND(*c.Client, Label7);
  FIND(*c.Client, Panel1); FIND(*c.Client, Splitter1); FIND(*c.Client, ListBox1); FIND(*c.Client, RichEdit1);
  FIND(window, NewNewsletter1); FIND(window, OpenPrevious1); FIND(window, Save1); FIND(window, SaveAs1);
  FIND(window, ImportNewsletter1); FIND(window, SendNow1); FIND(window, SendTest1); FIND(window, Close1); FIND(window, Exit1);
  FIND(window, Cut1); FIND(window, Copy1); FIND(window, Paste1); FIND(window, SelectAll1);
  FIND(window, Options1); FIND(window, Find1); FIND(window, AddSubscriber1); FIND(window, ModifySubscriber1);
  FIND(window, DeleteSubscriber1); FIND(window, Importintoselectedlist1); FIND(window, BackupCurrentList1);
  FIND(window, RestoreCurrentList1); FIND(window, RefreshSubscriberList1);
  FIND(window, SaveCurrentMailListasDefault1); FIND(window, UsingPenwright1); FIND(window, About1);
  FIND(window, AddSubscriber2); FIND(window, ModifySubscriber2); FIND(window, DeleteSubscriber2);
  FIND(window, ToolButton1); FIND(window, ToolButton2); FIND(window, ToolButton3); FIND(window, ToolButton4);
  FIND(window, ToolButton18); FIND(window, ToolButton5); FIND(window, ToolButton7); FIND(window, ToolButton8);
  FIND(window, ToolButton9); FIND(window, ToolButton11); FIND(window, ToolButton12);
  FIND(window, ToolButton14); FIND(window, ToolButton15); FIND(window, ToolButton17);
  // The four dialogs made at start are looked for only among the window's direct children.
  FIND(window, AddUser, Qt::FindDirectChildrenOnly);
  FIND(window, Form2, Qt::FindDirectChildrenOnly);
  FIND(window, Progform, Qt::FindDirectChildrenOnly);
  FIND(window, OptionsForm, Qt::FindDirectChildrenOnly);
  return c;
}

#undef FIND

WindowTest::WindowTest() {
  std::filesystem::create_directories(data());
  SetOption("Path", data());
  // The answer is copied and erased from the queue before it runs. This lets an answer queue
  // further answers, and keeps answers in the order they were queued.
  ui::SetModalHook([this](QDialog& d) {
    dialogs_shown.push_back(d.objectName());
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
      return int(QDialog::Rejected);
    }
    auto answer = answers.front();
    answers.erase(answers.begin());
    return answer(d);
  });
  // Only the text is kept; the kind and title are dropped.
  ui::SetMessageHook(
      [this](ui::MessageKind, const QString&, const QString& text) { messages.push_back(text); });
}

// Both hooks capture this fixture, so they are cleared before it is destroyed.
WindowTest::~WindowTest() {
  ui::SetModalHook(nullptr);
  ui::SetMessageHook(nullptr);
}

// For example, ListFile("News", "members.usr") gives data() + "/Mailing Lists/News/members.usr".
std::string WindowTest::ListFile(const std::string& list, const std::string& file) const {
  return data() + "/Mailing Lists/" + list + "/" + file;
}

// Opens (creating if needed) the key \Software\Penwright\Mailing Lists\<name>, writes the texts
// and then the flags, and makes the list's folder under data().
void WindowTest::MakeList(const std::string& name, const std::vector<std::pair<std::string, std::string>>& texts,
                          const std::vector<std::pair<std::string, bool>>& flags) {
  settings::TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\" + name, true);
  for (const auto& [k, v] : texts) reg.WriteString(k, v);
  for (const auto& [k, v] : flags) reg.WriteBool(k, v);
  std::filesystem::create_directories(data() + "/Mailing Lists/" + name);
}

void WindowTest::SetOption(const std::string& name, const std::string& value) {
  settings::TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Options", true);
  reg.WriteString(name, value);
}

// Every entry, the last included, ends with CR LF; an empty vector writes an empty file.
void WindowTest::WriteSubscribers(const std::string& list, const std::vector<std::string>& entries) {
  std::string text;
  for (const auto& e : entries) text += e + "\r\n";
  testsupport::WriteFile(ListFile(list, "members.usr"), text);
}

// key is a full key path such as the one MakeList opens.
void WindowTest::SetFlag(const std::string& key, const std::string& name, bool value) {
  settings::TRegistry reg;
  reg.OpenKey(key, true);
  reg.WriteBool(name, value);
}

// ui is overwritten on every call, so it describes only the most recently made window.
std::unique_ptr<newsletter::TForm1> WindowTest::NewWindow(const QStringList& args) {
  auto window = std::make_unique<newsletter::TForm1>(args);
  ui = FindControls(*window);
  return window;
}

// The dialog is cast to TAddUser without a check, so this answer must be queued only for the add
// dialog. Whatever result the click on Button2 set is returned to the hook.
void WindowTest::AnswerAdd(const QString& text) {
  answers.push_back([text](QDialog& d) {
    auto& add = static_cast<newsletter::TAddUser&>(d);
    add.Edit1->setText(text);
    add.Button2->click();
    return add.result();
  });
}

}  // namespace newsletter_test
