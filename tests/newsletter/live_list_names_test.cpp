// Lists created or deleted by the other program appear in and vanish from
// penwright's drop-down while it runs, and nothing the user is working on
// is disturbed by it.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTextEdit>
#include <chrono>
#include <thread>

#include "newsletter/window_fixture.h"
#include "settings/registry.h"

namespace newsletter_test {
namespace {

const std::string kLists = "\\Software\\Penwright\\Mailing Lists\\";

QStringList Items(const QComboBox& box) {
  QStringList out;
  for (int i = 0; i < box.count(); ++i) out << box.itemText(i);
  return out;
}

// Runs the window's events until the drop-down holds want, for a few
// seconds at most (the store is looked at once a second).
QStringList WaitForItems(const QComboBox& box, const QStringList& want) {
  QElapsedTimer clock;
  clock.start();
  while (Items(box) != want && clock.elapsed() < 5000) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Items(box);
}

void CreateListElsewhere(const std::string& name) {
  ASSERT_TRUE(testsupport::InOtherProcess([&] {
    settings::TRegistry reg;
    reg.OpenKey(kLists + name, true);
  }));
}

void DeleteListElsewhere(const std::string& name) {
  ASSERT_TRUE(testsupport::InOtherProcess([&] {
    settings::TRegistry reg;
    reg.DeleteKey(kLists + name);
  }));
}

using LiveListNamesTest = WindowTest;

TEST_F(LiveListNamesTest, ListsOfTheOtherProgramAppearAndVanishWithoutDisturbingTheWork) {
  MakeList("News");
  WriteSubscribers("News", {"a@example.org", "b@example.org"});
  SetOption("Default List", "News");
  auto form = NewWindow();
  ASSERT_EQ(form->SelectedList(), "News");
  ui.Edit1->setText("Spring issue");
  ui.RichEdit1->setPlainText("Dear reader,");

  CreateListElsewhere("Garden Club");
  EXPECT_EQ(WaitForItems(*ui.ComboBox2, {"Garden Club", "News"}), QStringList({"Garden Club", "News"}));
  DeleteListElsewhere("Garden Club");
  EXPECT_EQ(WaitForItems(*ui.ComboBox2, {"News"}), QStringList({"News"}));

  // A refill is no selection: the list, its subscribers and the draft stay.
  EXPECT_EQ(form->SelectedList(), "News");
  EXPECT_EQ(form->Subscribers().Entries(), (std::vector<std::string>{"a@example.org", "b@example.org"}));
  EXPECT_EQ(ui.Edit1->text(), "Spring issue");
  EXPECT_EQ(ui.RichEdit1->toPlainText(), "Dear reader,");
  EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
}

// Coming back to the window shows the lists at once, without waiting for
// the next look at the store.
TEST_F(LiveListNamesTest, ActivatingTheWindowReadsTheListsAgain) {
  MakeList("News");
  auto form = NewWindow();
  CreateListElsewhere("Garden Club");
  ASSERT_EQ(Items(*ui.ComboBox2), QStringList({"News"}));
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(form.get(), &activate);
  EXPECT_EQ(Items(*ui.ComboBox2), QStringList({"Garden Club", "News"}));
}

}  // namespace
}  // namespace newsletter_test
