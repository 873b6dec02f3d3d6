#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "settings/ui/field_help.h"
#include "support/test_support.h"

using settings::FieldHelp;
using settings::HelpEvent;

namespace {

// Sends a left-button press at (2, 2) straight to the widget with sendEvent, so no real pointer or
// shown window is needed.
void Press(QWidget* w) {
  QPointF at(2, 2);
  QMouseEvent e(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void FocusIn(QWidget* w) {
  // Delivers focus-in directly with a tab reason; the combo box never really has to take focus.
  QFocusEvent e(QEvent::FocusIn, Qt::TabFocusReason);
  QApplication::sendEvent(w, &e);
}

// A window with one control of each kind the two real windows use.
struct HelpWindow : ::testing::Test {
  testsupport::TempDir data;
  QWidget window;
  // The controls are children of window and are deleted with it; help is declared after window, so
  // it is destroyed before the widgets it refers to.
  QLineEdit* edit = new QLineEdit(&window);
  QCheckBox* box = new QCheckBox("Send in groups of 5", &window);
  QComboBox* combo = new QComboBox(&window);
  QSpinBox* spin = new QSpinBox(&window);
  QLineEdit* subject = new QLineEdit(&window);
  std::unique_ptr<FieldHelp> help;
  std::vector<std::string> shown;

  void SetUp() override {
    edit->setObjectName("Edit1");
    box->setObjectName("CheckBox8");
    combo->setObjectName("ComboBox1");
    combo->setEditable(true);
    spin->setObjectName("SpinEdit1");
    subject->setObjectName("Subject");
    // The list names the controls whose cursor help mode changes, and Subject is left out; the
    // test below shows ComboBox1, named separately, ending with a pointing-hand cursor after
    // EndHelp.
    help = std::make_unique<FieldHelp>(&window, std::vector<const char*>{"Edit1", "CheckBox8", "ComboBox1", "SpinEdit1"},
                                       "ComboBox1");
    // NoSuchControl names no widget and Subject is outside the cursor list, yet SetUp must get
    // past both for any test to run.
    help->Connect({{"Edit1", HelpEvent::Click, "pop3.dat"},
                   {"CheckBox8", HelpEvent::Click, "g5.dat"},
                   {"ComboBox1", HelpEvent::FocusIn, "ml.dat"},
                   {"SpinEdit1", HelpEvent::Click, "ptimeout.dat"},
                   {"Subject", HelpEvent::TextChange, "subject.dat"},
                   {"NoSuchControl", HelpEvent::Click, "x.dat"}});
    help->DataFolder = [this] { return data.path(); };
    help->ShowFile = [this](const std::string& path) { shown.push_back(path); };
    // g5.dat is left unwritten on purpose, for the missing-file and viewer-error tests.
    for (const char* f : {"pop3.dat", "ml.dat", "ptimeout.dat", "subject.dat"})
      testsupport::WriteFile(data / (std::string("doc/") + f), "text");
  }
};

}  // namespace

TEST_F(HelpWindow, EachKindOfTriggerShowsItsFileOnlyInHelpMode) {
  struct Case {
    const char* file;
    std::function<void()> trigger;
  };
  std::vector<Case> cases = {
      {"pop3.dat", [&] { Press(edit); }},
      {"ml.dat", [&] { FocusIn(combo); }},
      {"ptimeout.dat", [&] { Press(spin->findChild<QLineEdit*>()); }},
      {"subject.dat", [&] { subject->setText(subject->text() + "x"); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    shown.clear();
    c.trigger();  // outside help mode: nothing
    EXPECT_TRUE(shown.empty());
    help->CreateHelp();
    EXPECT_TRUE(help->InHelpMode());
    // The edit is checked as a sample of the controls in the cursor list.
    EXPECT_EQ(edit->cursor().shape(), Qt::WhatsThisCursor);
    c.trigger();
    ASSERT_EQ(shown.size(), 1u);
    // For example, ptimeout.dat is expected at data.path() + "/doc/ptimeout.dat".
    EXPECT_EQ(shown[0], data.path() + "/doc/" + c.file);
    EXPECT_FALSE(help->InHelpMode());
  }
}

TEST_F(HelpWindow, EndingHelpRestoresEachControlsOwnCursorAndTheHand) {
  help->CreateHelp();
  help->EndHelp();
  EXPECT_FALSE(help->InHelpMode());
  EXPECT_EQ(edit->cursor().shape(), Qt::IBeamCursor);
  EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(combo->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(HelpWindow, AMissingFileIsPassedOverWhenAskedAndTheClickStillToggles) {
  help->SkipMissing = true;
  help->CreateHelp();
  // With SkipMissing set, the missing g5.dat shows nothing, yet help mode still ends and the click
  // still checks the box.
  box->click();  // g5.dat does not exist
  EXPECT_TRUE(box->isChecked());
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(help->InHelpMode());
}

TEST_F(HelpWindow, AViewerErrorKeepsHelpModeOn) {
  help->ShowFile = [](const std::string& path) { throw std::runtime_error("cannot read " + path); };
  help->CreateHelp();
  // CallHelp is called directly, and the viewer's exception propagates out of it.
  EXPECT_THROW(help->CallHelp("g5.dat"), std::runtime_error);
  EXPECT_TRUE(help->InHelpMode());
}

TEST(HelpTables, EveryListedHelpFileShipsWithTheProgram) {
  std::vector<std::string> files = {"attbut.dat", "delbut.dat"};
  for (const auto* table : {&settings::MainWindowHelpTriggers(), &settings::OptionsHelpTriggers()})
    for (const auto& t : *table) files.push_back(t.file);
  // 33 counts the two button files added by hand plus every entry of both tables; each file must
  // exist and be longer than 80 bytes.
  EXPECT_EQ(files.size(), 33u);
  for (const auto& f : files) {
    SCOPED_TRACE(f);
    std::string path = std::string(PW_SOURCE_DIR) + "/data/doc/" + f;
    ASSERT_TRUE(testsupport::Exists(path));
    EXPECT_GT(testsupport::ReadFile(path).size(), 80u);
  }
  EXPECT_TRUE(testsupport::Exists(std::string(PW_SOURCE_DIR) + "/data/penwright.html"));
}
