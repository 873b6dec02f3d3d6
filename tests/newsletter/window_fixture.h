// Shared set-up of the window tests: a private settings store and data
// folder, and answers for every modal dialog so no test ever blocks.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QString>
#include <ostream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "newsletter/documents_controller.h"
#include "newsletter/lists_controller.h"
#include "newsletter/main_window.h"
#include "newsletter/send_controller.h"
#include "newsletter/subscribers_controller.h"
#include "newsletter/window_settings.h"
#include "support/test_support.h"

namespace settings {
class TOptionsForm;
}
namespace newsletter {
class TAddUser;
class TForm2;
class TProgform;
}  // namespace newsletter

// Readable failure output for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace newsletter_test {

// The controls of a window, found by their object names (the window keeps
// them to itself), and the windows it made at start that tests answer.
// A name that finds nothing fails the test.
struct Controls : newsletter::MainWindowControls {
  newsletter::TAddUser* AddUser = nullptr;
  newsletter::TForm2* Form2 = nullptr;          // name dialog of Save and Save As
  newsletter::TProgform* Progform = nullptr;    // shown while sending
  settings::TOptionsForm* OptionsForm = nullptr;
};
Controls FindControls(newsletter::TForm1& window);

class WindowTest : public ::testing::Test {
 protected:
  WindowTest();
  ~WindowTest() override;

  // The data folder ("Path") of the sandbox.
  std::string data() const { return sandbox_.dir() / "lists"; }
  std::string ListFile(const std::string& list, const std::string& file) const;
  // A list key with the given text values and flags, and its folder.
  void MakeList(const std::string& name, const std::vector<std::pair<std::string, std::string>>& texts = {},
                const std::vector<std::pair<std::string, bool>>& flags = {});
  void SetOption(const std::string& name, const std::string& value);
  // members.usr of the list, one entry per CR LF line.
  void WriteSubscribers(const std::string& list, const std::vector<std::string>& entries);
  // A flag under any key (created when missing).
  void SetFlag(const std::string& key, const std::string& name, bool value);
  // A new main window; ui then holds its controls.
  std::unique_ptr<newsletter::TForm1> NewWindow(const QStringList& args = {});
  Controls ui;

  // Each modal dialog shown is answered by the next function in this queue
  // (a dialog nobody expected fails the test and is rejected).
  std::vector<std::function<int(QDialog&)>> answers;
  // Queues an answer to the add dialog: text typed, the accept button pressed.
  void AnswerAdd(const QString& text);
  std::vector<QString> dialogs_shown;  // object names, in order
  std::vector<QString> messages;       // texts of the message boxes shown

  testsupport::SettingsSandbox sandbox_;
};

}  // namespace newsletter_test
