/*
 * Tests four small dialogs on their own, outside the main window. The name dialog must refuse
 * names that cannot be file names. The open dialog must enable Open only while an entry is
 * selected. The help viewer must show a file read-only. The progress window must report Stop,
 * animate only while shown and fit large progress values into its bar.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QLineEdit>

#include "newsletter/help_viewer.h"
#include "newsletter/name_dialog.h"
#include "newsletter/open_previous_dialog.h"
#include "newsletter/progress_window.h"
#include "support/test_support.h"
#include "ui/modal.h"

using namespace newsletter;

TEST(NameDialog, SaveRefusesANameThatCannotBeAFileAndSaysWhy) {
  TForm2 form;
  form.show();
  // The rejected names are empty, only blanks, containing a slash, and "..".
  for (const char* bad : {"", "   ", "a/b", ".."}) {
    SCOPED_TRACE(bad);
    form.Edit1->setText(bad);
    form.Button1->click();
    // A refused name keeps the dialog open and shows the reason in Label2.
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Label2->isHidden());
  }
  // The blanks around the name are trimmed, both in the result and in Description.
  form.Edit1->setText("  Spring issue  ");
  form.Button1->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.Description(), "Spring issue");
  // The expected text keeps its trailing space.
  EXPECT_EQ(form.findChild<QLabel*>("Label1")->text(), "Give your newsletter a descriptive name. ");
}

TEST(OpenDialog, OpenIsUsableOnlyWhileAnEntryIsChosen) {
  TForm3 form;
  EXPECT_EQ(form.windowTitle(), "Open");
  EXPECT_FALSE(form.Button2->isEnabled());
  form.SetDescriptions({"April", "May"});
  // Filling the list does not select anything, so Open stays disabled.
  EXPECT_FALSE(form.Button2->isEnabled());
  EXPECT_EQ(form.Chosen(), "");
  form.ListBox1->setCurrentRow(1);
  EXPECT_TRUE(form.Button2->isEnabled());
  EXPECT_EQ(form.Chosen(), "May");
  // Shown again with fresh entries, the earlier choice does not carry over.
  form.SetDescriptions({"June"});
  EXPECT_FALSE(form.Button2->isEnabled());
  EXPECT_EQ(form.Chosen(), "");
}

TEST(OpenDialog, DoubleClickOpens) {
  TForm3 form;
  form.SetDescriptions({"April"});
  form.show();
  QListWidgetItem* item = form.ListBox1->item(0);
  // The item is made current first, because the double-click handler accepts the current
  // selection.
  form.ListBox1->setCurrentItem(item);
  // The signal is emitted directly, which stands in for a real mouse double click.
  emit form.ListBox1->itemDoubleClicked(item);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(form.Chosen(), "April");
}

TEST(HelpViewer, ShowsAHelpFileReadOnly) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "subject.dat", "The subject line.\r\n");
  Twhat what;
  EXPECT_EQ(what.windowTitle(), "Whats this?");
  EXPECT_EQ(what.Button1->text(), "Ok, thanks");
  what.LoadFile(dir / "subject.dat");
  // The CR LF in the file comes back as a single newline.
  EXPECT_EQ(what.RichEdit1->toPlainText(), "The subject line.\n");
  EXPECT_TRUE(what.RichEdit1->isReadOnly());
}

TEST(ProgressWindow, StopReportsAndTheAnimationRunsOnlyWhileShown) {
  TProgform form;
  EXPECT_EQ(form.windowTitle(), "Sending");
  EXPECT_EQ(form.Label1->text(), "Please wait while Penwright sends your newsletter");
  EXPECT_EQ(form.Label2->text(), "(If your list is large, this could take a long time)");
  EXPECT_EQ(form.Button1->text(), "&Stop !!!");
  int stops = 0;
  // The callback receives the form itself as the sender, not the button.
  form.OnStop = [&](QObject* sender) {
    EXPECT_EQ(sender, &form);
    ++stops;
  };
  form.Button1->click();
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(form.Animate1->Active());
  form.show();
  EXPECT_TRUE(form.Animate1->Active());
  form.hide();
  EXPECT_FALSE(form.Animate1->Active());

  // Values that fit in an int are passed to the bar unchanged.
  form.SetProgress(2, 3);
  EXPECT_EQ(form.ProgressBar1->maximum(), 3);
  EXPECT_EQ(form.ProgressBar1->value(), 2);
  // Three billion is above the int maximum of about 2.1 billion, so both numbers are scaled. Only
  // their ratio is checked: the value must be half the maximum.
  form.SetProgress(3'000'000'000LL, 6'000'000'000LL);  // beyond int, scaled
  EXPECT_EQ(form.ProgressBar1->value() * 2, form.ProgressBar1->maximum());
}
