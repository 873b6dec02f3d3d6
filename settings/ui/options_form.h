// The options dialog shared by penwright and sifter: the mail servers and
// account, the polling interval, two program flags, and the settings of one
// mailing list at a time. Lists are created, saved and deleted here.
//
// Use: construct once per run, Load() once, and Execute() whenever the user
// asks for the options. Execute() reads the stored values again (the other
// program may have changed them), shows the dialog modally and then calls
// OnClosed, where each program re-reads the settings it uses. Closing never
// saves. Save writes only the values the user changed since they were read,
// and those the store lacks, so what the other program set meanwhile stays.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "settings/schema.h"
#include "settings/server_check.h"
#include "settings/shown_values.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QToolBar;
class QAction;
class QPushButton;

namespace settings {

class TOptionsForm : public QDialog {
  Q_OBJECT
 public:
  explicit TOptionsForm(QWidget* parent = nullptr);

  // Loads the options from the settings store. Failures are shown in a
  // message box; the rest of the options still load. False when any failed.
  bool Load();
  // Sets OptionsCaller to "Yes", reads the stored options and the list named
  // in the list field again, shows the dialog modally, then runs OnClosed.
  // Returns the dialog's result.
  int Execute();
  // The reading that Execute() does before it shows the dialog: unsaved
  // edits give way to what is stored. Failures are shown in message boxes.
  void Reload();

  // "Yes" while a program shows the dialog: Close then only closes it
  // (otherwise Close ends the application).
  std::string OptionsCaller;
  // Runs after the dialog has closed (by Close or by the frame).
  std::function<void(TOptionsForm&)> OnClosed;
  // The data folder ("Path"), read when the options are loaded.
  const std::string& DataFolder() const { return data_folder_; }
  std::string ListName() const;  // the list field's text
  // What the fields hold now, as Save would store it.
  TEditedOptions EditedOptions() const;
  TListSettings EditedList() const;

  // ---- Handlers ----
  void FormCreate();        // the loading itself; raises on a failure
  void ComboBox1Change();   // the list field's text changed: load that list
  void button5Click();      // New
  void button2Click();      // Save
  void button1Click();      // Delete
  void Button3Click();      // Close
  void button4Click();      // Help
  void ToolButton6Click();  // Ask (field help)
  void Button6Click();      // Edit Header
  void Button8Click();      // Edit Signature
  void CheckBox6Click();
  void CheckBox7Click();

  // ---- Security, login and Test (options_security.cpp) ----
  // Tries the server as the fields now describe it and shows the outcome
  // in TestStatus; the window stays usable meanwhile.
  void Pop3TestClick();
  void SmtpTestClick();
  // After a Test refused the certificate: shows it and, when the user
  // agrees, trusts exactly it for the tested server.
  void TrustButtonClick();
  // The plain-text warning follows the POP3 security choice.
  void Pop3SecurityChange();
  // Asks whether to trust the certificate described by text for server;
  // a question box unless a test puts an answer in its place.
  std::function<bool(TOptionsForm&, const std::string& server, const std::string& text)> ConfirmTrust;
  // How long each wait of a Test may take, in seconds.
  int test_timeout = 30;

  // ---- Field help (options_help.cpp) ----
  void createhelp();
  void callhelp(const std::string& file);
  void endhelp();
  bool InHelpMode() const;
  // The program's help viewer, given the help file's full path. Programs
  // without a viewer leave it empty.
  std::function<void(TOptionsForm&, const std::string& path)> ShowHelpText;

  // The POP3 time-out shown while none is stored.
  static constexpr int kDefaultTimeout = 60;
  // The default texts of the two reply boxes.
  static QString DefaultSubscribeReply();
  static QString DefaultUnsubscribeReply();

  // ---- Controls (objectName = the member's name) ----
  QToolBar* ToolBar1 = nullptr;
  QAction* button5 = nullptr;      // New
  QAction* button2 = nullptr;      // Save
  QAction* button1 = nullptr;      // Delete
  QAction* Button3 = nullptr;      // Close
  QAction* button4 = nullptr;      // Help
  QAction* ToolButton6 = nullptr;  // Ask

  QGroupBox* GroupBox1 = nullptr;  // " Server Details "
  QLineEdit* Edit9 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit6 = nullptr;
  QLineEdit* Edit10 = nullptr;
  QSpinBox* SpinEdit1 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox8 = nullptr;
  // The choices read "None", "STARTTLS", "SSL/TLS", as stored.
  QComboBox* Pop3Security = nullptr;
  QLabel* Pop3PlainNote = nullptr;  // shown while POP3 security is None
  QPushButton* Pop3Test = nullptr;
  QComboBox* SmtpSecurity = nullptr;
  QLineEdit* SmtpUsername = nullptr;
  QLineEdit* SmtpPassword = nullptr;
  QPushButton* SmtpTest = nullptr;
  QLabel* TestStatus = nullptr;      // the last Test's outcome
  QLabel* PasswordPlace = nullptr;   // whether passwords go to the keyring or the settings file
  QPushButton* TrustButton = nullptr;  // shown while a refused certificate can be trusted

  QGroupBox* GroupBox2 = nullptr;  // " Subscription "
  QComboBox* ComboBox1 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QLineEdit* Edit5 = nullptr;
  QLineEdit* Edit7 = nullptr;
  QLineEdit* Edit8 = nullptr;

  QGroupBox* GroupBox3 = nullptr;  // " Auto Reply, Header & Signature "
  QCheckBox* CheckBox1 = nullptr;
  QPlainTextEdit* memo1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QPlainTextEdit* memo2 = nullptr;
  QCheckBox* CheckBox6 = nullptr;
  QPushButton* Button6 = nullptr;
  QCheckBox* CheckBox7 = nullptr;
  QPushButton* Button8 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* CheckBox3 = nullptr;

  // " Safe Subscriptions " (options_safe_subscriptions.cpp)
  QGroupBox* GroupBox4 = nullptr;
  QCheckBox* ConfirmSubscriptions = nullptr;
  QCheckBox* ConfirmUnsubscriptions = nullptr;
  QSpinBox* ConfirmationDays = nullptr;
  QPushButton* EditConfirmSubscribe = nullptr;
  QPushButton* EditConfirmUnsubscribe = nullptr;
  QCheckBox* HandleBounces = nullptr;
  QSpinBox* BounceLimit = nullptr;
  // Opens a confirmation text in the editor, written with the watcher's
  // default text first when the list has none yet.
  void EditConfirmationText(bool unsubscribe);

  // " Sending " (options_sending.cpp)
  QGroupBox* GroupBox5 = nullptr;
  QCheckBox* EachSubscriber = nullptr;
  QSpinBox* GroupSize = nullptr;
  QSpinBox* MessagesPerMinute = nullptr;  // 0 shows as "No limit"

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateToolBar();
  void CreateServerGroup();
  void CreateSubscriptionGroup();
  void CreateReplyGroup();
  void CreateSafetyGroup();
  TListSafety EditedSafety() const;
  void ShowSafety(const TListSafety& safety);
  // The numbers and text buttons are usable while their option is on.
  void SafetyChecksChange();
  void CreateSendingGroup();
  TListPacing EditedPacing() const;
  void ShowPacing(const TListPacing& pacing);
  // The group size is usable unless each subscriber gets their own message.
  void SendingChecksChange();
  // Raises when the list name cannot be a folder name.
  static void CheckListName(const std::string& list);
  void ConnectHandlers();
  void SetListText(const QString& text);  // without loading a list
  void FillListNames();
  void InstallHelpTriggers();
  void ForgetShownList(const std::string& list);
  void RunTest(TProtocol protocol);
  void ShowSecurity(QComboBox& box, const std::string& stored);
  // Whether Save must write a reply box to its file: the box is not what was
  // read from that file, or the user changed it, or the file is gone.
  bool ReplyToWrite(const QPlainTextEdit& memo, const std::optional<QString>& shown, const std::string& path) const;

  std::string data_folder_;
  // What the fields showed when the options and the list were read; Save
  // compares with it.
  TShownValues options_shown_;
  std::string shown_list_;  // the list whose values list_shown_ holds
  TShownValues list_shown_;
  // A reply box's text as read from the list's file; nothing when the box
  // shows something else (the previous list's text or the default).
  std::optional<QString> subscribe_reply_shown_;
  std::optional<QString> unsubscribe_reply_shown_;
  // The last Test that refused a certificate: what was tried, and the check.
  TProtocol refused_protocol_ = TProtocol::Smtp;
  TServerAccess refused_access_;
  TServerCheck refused_check_;
};

}  // namespace settings
