/*
 * Drives the main window's newsletter commands through a fixture that answers dialogs from a queue
 * of handlers. Modal dialogs take the queued answers, and file choosers are answered by the
 * open-dialog hook. The commands covered include Save, Save As, Open Previous, New, Close, Exit,
 * Import and the attachment buttons. Each test checks what the command left behind: saved .nwl
 * files, the Saved index in the registry, the editor text and its modified flag, the attachment
 * list and its label, and the status bar. Every test begins from a window bound to list "News".
 */
#include <QAction>
#include <QComboBox>
#include <filesystem>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

#include "newsletter/name_dialog.h"
#include "newsletter/open_dialog.h"
#include "newsletter/open_previous_dialog.h"
#include "settings/registry.h"
#include "window_fixture.h"

using newsletter::TOpenDialog;

namespace {

class DocumentsTest : public newsletter_test::WindowTest {
 protected:
  // The title check confirms the window is bound to "News" before any command runs.
  void SetUp() override {
    MakeList("News");
    window = NewWindow();
    ui.ComboBox2->setEditText("News");
    ASSERT_EQ(window->windowTitle(), "Penwright - News");
  }
  // The hook captures this fixture, so it must not outlive it.
  void TearDown() override { TOpenDialog::SetHook(nullptr); }

  // Answers the next name dialog with description (or Cancel).
  void AnswerName(const QString& description, bool accept = true) {
    // The handler only fills the edit field and returns a result, without pressing a button. The
    // window reads the name from Edit1 itself.
    answers.push_back([=](QDialog& d) {
      auto& f = static_cast<newsletter::TForm2&>(d);
      f.Edit1->setText(description);
      return int(accept ? QDialog::Accepted : QDialog::Rejected);
    });
  }
  // Answers the next question about unsaved changes.
  void AnswerChanges(QMessageBox::StandardButton button) {
    answers.push_back([button](QDialog& d) {
      // Confirms the unsaved-changes question was the dialog asked. The chosen standard button is
      // returned as the dialog's result.
      EXPECT_EQ(d.objectName(), "SaveChanges");
      return int(button);
    });
  }
  // Answers the next open dialog by choosing the entry named description.
  void AnswerOpen(const QString& description, std::vector<QString>* listed = nullptr) {
    // The listed entries are recorded before any choice is made. A name that is not listed rejects
    // the dialog, which is how "none" cancels.
    answers.push_back([=](QDialog& d) {
      auto& f = static_cast<newsletter::TForm3&>(d);
      if (listed)
        for (int i = 0; i < f.ListBox1->count(); ++i) listed->push_back(f.ListBox1->item(i)->text());
      auto found = f.ListBox1->findItems(description, Qt::MatchExactly);
      if (found.isEmpty()) return int(QDialog::Rejected);
      f.ListBox1->setCurrentItem(found.first());
      return int(QDialog::Accepted);
    });
  }
  // The file dialog answers path (empty: Cancel) and records its title.
  void AnswerFiles(std::vector<QString> paths) {
    // The lambda is mutable so its own copy of paths shrinks as answers are used. Once the list is
    // empty, every further call returns an empty string, meaning Cancel.
    TOpenDialog::SetHook([this, paths](const TOpenDialog& d) mutable {
      file_titles.push_back(d.Title);
      file_filters.push_back(d.Filter);
      QString p = paths.empty() ? QString() : paths.front();
      if (!paths.empty()) paths.erase(paths.begin());
      return p;
    });
  }
  void Type(const QString& text) {
    ui.RichEdit1->setFocus();
    ui.RichEdit1->textCursor().insertText(text);
    // The document is marked modified, so the commands treat the text as unsaved.
    ui.RichEdit1->document()->setModified(true);
  }
  // Writes a real file, because reopening a newsletter drops attachments whose file is gone.
  std::string Attach(const std::string& name) {
    std::string p = sandbox_.dir() / name;
    testsupport::WriteFile(p, "data of " + name);
    return p;
  }

  std::unique_ptr<newsletter::TForm1> window;
  std::vector<QString> file_titles, file_filters;
};

}  // namespace

TEST_F(DocumentsTest, SaveWithBlanksAroundTheNameReopensUnderTheTrimmedName) {
  ui.Edit1->setText("Spring news");
  Type("Hello gardeners");
  // The saved file and the listed name both use the trimmed form, "Spring issue".
  AnswerName("  Spring issue  ");
  ui.Save1->trigger();
  EXPECT_EQ(dialogs_shown.back(), "Form2");
  EXPECT_EQ(ui.Form2->windowTitle(), "Save");
  EXPECT_TRUE(testsupport::Exists(ListFile("News", "Spring issue.nwl")));
  // A successful save clears the modified flag.
  EXPECT_FALSE(ui.RichEdit1->document()->isModified());
  const std::string saved_html = ui.RichEdit1->document()->toHtml().toStdString();

  // The text and subject are changed, so the reopen must restore them.
  ui.RichEdit1->setPlainText("something else");
  ui.Edit1->setText("other subject");
  std::vector<QString> listed;
  AnswerOpen("Spring issue", &listed);
  ui.OpenPrevious1->trigger();
  EXPECT_EQ(listed, std::vector<QString>{"Spring issue"});
  EXPECT_EQ(ui.RichEdit1->toPlainText(), "Hello gardeners");
  // The HTML is compared, so formatting must also survive the save and reopen.
  EXPECT_EQ(ui.RichEdit1->document()->toHtml().toStdString(), saved_html);
  // After opening, the subject field holds the newsletter's name, not the subject typed before
  // saving.
  EXPECT_EQ(ui.Edit1->text(), "Spring issue");
  EXPECT_TRUE(messages.empty());
}

TEST_F(DocumentsTest, SaveAsOffersTheSubjectAndCancelWritesNothing) {
  ui.Edit1->setText("Issue 7");
  // Save As must offer the current subject as the name, and here it is cancelled.
  answers.push_back([](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "Save As");
    EXPECT_EQ(static_cast<newsletter::TForm2&>(d).Edit1->text(), "Issue 7");
    return int(QDialog::Rejected);
  });
  ui.SaveAs1->trigger();
  settings::TRegistry reg;
  // The list counts as not indexed if the Saved key is missing or has no values.
  bool indexed = reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News\\Saved", false) && !reg.ValueNames().empty();
  EXPECT_FALSE(indexed);
  EXPECT_FALSE(testsupport::Exists(ListFile("News", "Issue 7.nwl")));
}

TEST_F(DocumentsTest, OpenPreviousDropsANewsletterWhoseFileIsGone) {
  for (const char* name : {"April", "May", "June"}) {
    AnswerName(name);
    ui.Save1->trigger();
  }
  // Only May's file is removed, while its registry entry remains.
  std::remove(ListFile("News", "May.nwl").c_str());
  std::vector<QString> listed;
  AnswerOpen("none", &listed);
  ui.OpenPrevious1->trigger();
  // Open Previous lists only newsletters whose files still exist, and also deletes the registry
  // value for May.
  EXPECT_EQ(listed, (std::vector<QString>{"April", "June"}));
  settings::TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\News\\Saved", false);
  EXPECT_EQ(reg.ValueNames(), (std::vector<std::string>{"April", "June"}));
}

TEST_F(DocumentsTest, ReopeningDropsDeletedAttachmentsAndKeepsTheWindowsWhenNoneWereSaved) {
  std::string a = Attach("a.pdf"), b = Attach("b.zip"), c = Attach("c.txt");
  window->Documents().SetAttachments({a, b, c});
  AnswerName("With files");
  ui.Save1->trigger();
  window->Documents().SetAttachments({});
  AnswerName("No files");
  ui.Save1->trigger();
  std::remove(b.c_str());

  AnswerOpen("With files");
  ui.OpenPrevious1->trigger();
  // The deleted b.zip is dropped on reopen, and the label and combo box follow the shortened list.
  EXPECT_EQ(window->Documents().Attachments(), (std::vector<std::string>{a, c}));
  EXPECT_EQ(ui.Label10->text(), "Attachments (2):");
  EXPECT_EQ(ui.ComboBox1->currentText().toStdString(), a);

  AnswerOpen("No files");
  ui.OpenPrevious1->trigger();
  // A newsletter saved with no attachments leaves the current attachments unchanged.
  EXPECT_EQ(window->Documents().Attachments(), (std::vector<std::string>{a, c}));
}

TEST_F(DocumentsTest, AttachmentsAddThroughTheDialogAndADoubledOneGoesWithOneDelete) {
  std::string a = Attach("a.pdf"), b = Attach("b.pdf");
  // Four answers for four dialogs: a, b, a again, then Cancel.
  AnswerFiles({QString::fromStdString(a), QString::fromStdString(b), QString::fromStdString(a), {}});
  ui.Button1->click();
  ui.Button1->click();
  // The tool button opens the same Add Attachment dialog as Button1.
  ui.ToolButton18->trigger();
  ui.Button1->click();  // cancelled
  EXPECT_EQ(file_titles, (std::vector<QString>{"Add Attachment", "Add Attachment", "Add Attachment", "Add Attachment"}));
  // A file chosen twice is listed twice.
  EXPECT_EQ(window->Documents().Attachments(), (std::vector<std::string>{a, b, a}));
  EXPECT_EQ(ui.Label10->text(), "Attachments (3):");
  EXPECT_EQ(ui.ComboBox1->currentText().toStdString(), a);
  // The file dialog keeps no file name after it is used.
  EXPECT_TRUE(window->OpenDialog1().FileName.isEmpty());

  // Deleting the current entry a removes both of its copies, leaving only b.
  ui.Button2->click();
  EXPECT_EQ(window->Documents().Attachments(), std::vector<std::string>{b});
  EXPECT_EQ(ui.ComboBox1->currentText().toStdString(), b);
  EXPECT_EQ(ui.Label10->text(), "Attachments (1):");
}

TEST_F(DocumentsTest, ImportLoadsATextFileAndPutsTheDialogBack) {
  std::string file = sandbox_.dir() / "letter.txt";
  testsupport::WriteFile(file, "Line one\r\nLine two\r\n");
  ui.Edit1->setText("kept");
  AnswerFiles({QString::fromStdString(file), {}});
  ui.ImportNewsletter1->trigger();
  // The CR LF lines arrive as plain newlines, and the subject is left untouched.
  EXPECT_EQ(ui.RichEdit1->toPlainText(), "Line one\nLine two\n");
  EXPECT_EQ(ui.Edit1->text(), "kept");
  EXPECT_EQ(file_titles[0], "Import Text File");
  EXPECT_EQ(file_filters[0], "Text Files (*.txt)|*.txt");
  // Import changes the shared dialog's title and filter only for its own use and restores them
  // afterwards.
  EXPECT_EQ(window->OpenDialog1().Title, "Open");
  EXPECT_EQ(window->OpenDialog1().Filter, TOpenDialog::kDefaultFilter);
  // The second answer is empty, so this import is cancelled.
  ui.ImportNewsletter1->trigger();  // cancelled: text stays
  EXPECT_EQ(ui.RichEdit1->toPlainText(), "Line one\nLine two\n");
}

TEST_F(DocumentsTest, NewOffersSaveAsForAModifiedTextThenClearsEverything) {
  ui.Edit1->setText("Subject");
  window->Documents().SetAttachments({Attach("a.pdf")});
  Type("changed");
  AnswerChanges(QMessageBox::Save);
  // Choosing Save opens the name dialog as Save As.
  AnswerName("Kept copy");
  ui.NewNewsletter1->trigger();
  EXPECT_EQ(ui.Form2->windowTitle(), "Save As");
  EXPECT_TRUE(testsupport::Exists(ListFile("News", "Kept copy.nwl")));
  EXPECT_EQ(ui.RichEdit1->toPlainText(), "");
  EXPECT_EQ(ui.Edit1->text(), "");
  EXPECT_TRUE(window->Documents().Attachments().empty());
  EXPECT_EQ(ui.Label10->text(), "Attachments (0):");

  // Unmodified: no question at all.
  ui.Close1->trigger();
  EXPECT_EQ(dialogs_shown, (std::vector<QString>{"SaveChanges", "Form2"}));
}

TEST_F(DocumentsTest, AFailedSaveKeepsTheTextInsteadOfClearingIt) {
  Type("precious words");
  // A folder in the way of the newsletter file makes the save fail.
  std::filesystem::create_directories(ListFile("News", "Blocked.nwl"));
  std::filesystem::create_directories(ListFile("News", "Blocked.nwl") + "/inside");
  AnswerChanges(QMessageBox::Save);
  AnswerName("Blocked");
  ui.NewNewsletter1->trigger();
  // The failed save reports exactly one message, and New does not clear the text.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(ui.RichEdit1->toPlainText(), "precious words");
  EXPECT_TRUE(ui.RichEdit1->document()->isModified());
}

TEST_F(DocumentsTest, SavingWithoutAListIsRefusedWithAClearMessage) {
  // An empty list name must stop Save before any dialog opens.
  ui.ComboBox2->setEditText("");
  Type("draft");
  ui.Save1->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains("mailing list"));
  EXPECT_TRUE(dialogs_shown.empty());
  settings::TRegistry reg;
  // The Saved key directly under Mailing Lists must not have been created.
  EXPECT_FALSE(reg.KeyExists("\\Software\\Penwright\\Mailing Lists\\Saved"));
}

TEST_F(DocumentsTest, TheCommandLineFileIsLoadedAtStart) {
  std::string file = sandbox_.dir() / "start.txt";
  testsupport::WriteFile(file, "From the command line");
  // A path given at start is loaded and counts as unmodified.
  auto started = NewWindow({QString::fromStdString(file)});
  EXPECT_EQ(ui.RichEdit1->toPlainText(), "From the command line");
  EXPECT_FALSE(ui.RichEdit1->document()->isModified());
}

TEST_F(DocumentsTest, ExitOffersSaveAsOnlyForAModifiedText) {
  // With nothing modified, Exit may go on and asks no question.
  EXPECT_TRUE(window->Documents().ExitNewsletterStep());
  EXPECT_TRUE(dialogs_shown.empty());
  Type("unsaved");
  AnswerChanges(QMessageBox::Save);
  AnswerName("Before leaving");
  EXPECT_TRUE(window->Documents().ExitNewsletterStep());
  EXPECT_EQ(dialogs_shown, (std::vector<QString>{"SaveChanges", "Form2"}));
  EXPECT_EQ(ui.Form2->windowTitle(), "Save As");
  EXPECT_TRUE(testsupport::Exists(ListFile("News", "Before leaving.nwl")));
}

// New, Close and Exit ask the same question about a modified newsletter;
// Cancel, and Save with the name dialog cancelled, keep everything.
TEST_F(DocumentsTest, UnsavedChangesAreSavedDiscardedOrKeptAsAnswered) {
  // The numeric value of the answer goes into the file name, so New with kSave saves "New 0.nwl".
  enum Answer { kSave, kSaveNameCancelled, kDiscard, kCancel };
  struct Command {
    const char* name;
    // A pointer to a member of Controls, so each command's action is triggered the same way.
    QAction* newsletter_test::Controls::*action;
    bool clears;  // what the command does once it may go on
  };
  const Command commands[] = {{"New", &newsletter_test::Controls::NewNewsletter1, true},
                              {"Close", &newsletter_test::Controls::Close1, true},
                              {"Exit", &newsletter_test::Controls::Exit1, false}};
  for (const Command& command : commands) {
    for (Answer answer : {kSave, kSaveNameCancelled, kDiscard, kCancel}) {
      const std::string name = std::string(command.name) + " " + std::to_string(answer);
      SCOPED_TRACE(name);
      // A fresh window for each combination. It is shown so Exit's hiding can be checked.
      window = NewWindow();
      ui.ComboBox2->setEditText("News");
      window->show();
      ui.Edit1->setText("Subject");
      window->Documents().SetAttachments({Attach("a.pdf")});
      Type("draft");
      // Save is returned for both kSave and kSaveNameCancelled. The name dialog then decides
      // whether the save happens.
      AnswerChanges(answer == kDiscard ? QMessageBox::Discard
                    : answer == kCancel ? QMessageBox::Cancel
                                        : QMessageBox::Save);
      if (answer == kSave) AnswerName(QString::fromStdString(name));
      if (answer == kSaveNameCancelled) AnswerName("unused", false);
      (ui.*command.action)->trigger();
      // Every queued answer was used. kDiscard and kCancel queue no name dialog, so they open
      // none.
      EXPECT_TRUE(answers.empty());

      // The command only goes on if the newsletter was saved or discarded.
      const bool goes_on = answer == kSave || answer == kDiscard;
      EXPECT_EQ(testsupport::Exists(ListFile("News", name + ".nwl")), answer == kSave);
      // New and Close clear everything once they go on. Exit goes on without clearing and hides
      // the window instead.
      const bool kept = !goes_on || !command.clears;
      EXPECT_EQ(ui.RichEdit1->toPlainText(), kept ? "draft" : "");
      EXPECT_EQ(ui.Edit1->text(), kept ? "Subject" : "");
      EXPECT_EQ(window->Documents().Attachments().size(), kept ? 1u : 0u);
      if (command.action == &newsletter_test::Controls::Exit1) { EXPECT_EQ(window->isVisible(), !goes_on); }
      // A command that does not go on leaves the text still marked unsaved.
      if (!goes_on) { EXPECT_TRUE(ui.RichEdit1->document()->isModified()); }
    }
  }
}

// The status bar says what the last command did; a cancelled one leaves it.
TEST_F(DocumentsTest, StatusBarSaysWhatWasSavedOrImported) {
  std::string file = sandbox_.dir() / "letter.txt";
  testsupport::WriteFile(file, "Line one\r\n");
  struct Case {
    const char* what;
    std::function<void()> command;
    QString status;
  };
  // The cases run in order on one window. The cancelled Save As must leave the status from the
  // earlier save in place.
  const Case cases[] = {
      {"save",
       [&] {
         Type("Hello");
         AnswerName("  Spring issue  ");
         ui.Save1->trigger();
       },
       "Saved as \"Spring issue\""},
      {"save cancelled",
       [&] {
         AnswerName("Other", false);
         ui.SaveAs1->trigger();
       },
       "Saved as \"Spring issue\""},
      {"import",
       [&] {
         AnswerFiles({QString::fromStdString(file)});
         ui.ImportNewsletter1->trigger();
       },
       "Imported letter.txt"},
  };
  for (const Case& c : cases) {
    c.command();
    // Panel 3 of the status bar holds the report of the last command that completed.
    EXPECT_EQ(window->Panel(3), c.status) << c.what;
  }
}
