// Lists created or deleted by the other program appear in and vanish from
// the watcher's list names while it runs; the selected name stays selected.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <chrono>
#include <thread>

#include "window_fixture.h"

namespace watcher {
namespace {

using testing::WindowFixture;
using LiveListNamesTest = WindowFixture;

const std::string kLists = "\\Software\\Penwright\\Mailing Lists\\";

// Lets Qt handle events between looks so the form can take in the store's change, for up to five
// seconds; it returns the names last seen, so a miss fails with the actual list rather than
// hanging.
QStringList WaitForNames(const TForm1& form, const QStringList& want) {
  QElapsedTimer clock;
  clock.start();
  while (form.ListNames() != want && clock.elapsed() < 5000) {
    QApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return form.ListNames();
}

TEST_F(LiveListNamesTest, ListsOfTheOtherProgramAppearAndVanishKeepingTheSelection) {
  BasicOptions();
  AddList("News", "join", "leave");
  CreateForm();
  auto* names = form->findChild<QListWidget*>("ListBox1");
  ASSERT_NE(names, nullptr);
  names->setCurrentRow(0);

  // The list is created by another process, so the form can learn of it only through the settings
  // store.
  ASSERT_TRUE(testsupport::InOtherProcess([] {
    settings::TRegistry reg;
    reg.OpenKey(kLists + "Garden Club", true);
  }));
  EXPECT_EQ(WaitForNames(*form, {"Garden Club", "News"}), QStringList({"Garden Club", "News"}));
  ASSERT_NE(names->currentItem(), nullptr);
  EXPECT_EQ(names->currentItem()->text(), "News");
  EXPECT_TRUE(names->currentItem()->isSelected());

  ASSERT_TRUE(testsupport::InOtherProcess([] {
    settings::TRegistry reg;
    reg.DeleteKey(kLists + "News");
  }));
  EXPECT_EQ(WaitForNames(*form, {"Garden Club"}), QStringList({"Garden Club"}));
  // Deleting the selected list leaves nothing selected; the remaining name does not take the
  // selection over.
  EXPECT_TRUE(names->selectedItems().isEmpty());
  EXPECT_TRUE(error_reports.empty()) << error_reports.front();
}

}  // namespace
}  // namespace watcher
