// The newsletter program's main window: list selector, subscriber list,
// newsletter editor, menus, tool bar and status bar.
//
// The handlers are spread over files named after what they do:
//   main_window.cpp         construction of the controls, start-up
//   form1_lists.cpp         settings refresh, list selection, layout, small commands
//   form1_subscribers.cpp   subscriber file commands and the subscriber dialogs
//   form1_documents.cpp     newsletter documents (new, open, save, attachments)
//   form1_send.cpp          the send run
//   form1_help.cpp          field help
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QTextEdit;
class QToolBar;
class QToolButton;
class QFrame;

namespace settings {
class FieldHelp;
class TOptionsForm;
}

namespace newsletter {

class TAboutBox;
class TAddUser;
class TDeleteUser;
class TFindUser;
class TOpenDialog;
class TForm2;
class TForm3;
class Twhat;
class TProgform;
class Mailer;

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // arguments: the program's command-line arguments without the program name.
  explicit TForm1(const QStringList& arguments = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  // ---- State (read by tests and by the send run) ----
  const std::string& DataFolder() const { return data_folder_; }
  const std::string& WatchedAddress() const { return monitor_; }
  bool FooterFlag() const { return footer_flag_; }
  const std::string& UnsubscribeKeyword() const { return unsubscribe_keyword_; }
  const std::string& SmtpServer() const { return smtp_server_; }
  const std::string& SenderName() const { return sender_name_; }
  const std::string& SenderAddress() const { return sender_address_; }
  std::string SelectedList() const;  // the selector's text

  // Status bar panels 0..3.
  QString Panel(int index) const;
  void SetPanel(int index, const QString& text);

  // The subscriber entries of ListBox1, in their order.
  std::vector<std::string> Subscribers() const;

  // ---- Start-up, settings and list selection ----
  void FormCreate(const QStringList& arguments);
  void UpdateLists();
  void ComboBox2Change();
  void FormResize();
  void Splitter1Moved();

  // ---- Edit menu, Help, small commands ----
  void Cut1Click();
  void Copy1Click();
  void Paste1Click();
  void SelectAll1Click();
  void Options1Click();
  void RefreshSubscriberList1Click();
  void SaveCurrentMailListasDefault1Click();
  void UsingPenwright1Click();
  void About1Click();
  void RunSifterClick();
  void Exit1Click();

  // ---- Subscriber file commands ----
  void BackupCurrentList1Click();
  void RestoreCurrentList1Click();
  void Importintoselectedlist1Click();

  // ---- Subscriber dialogs and selection feedback ----
  void AddSubscriber1Click();
  void ModifySubscriber1Click();
  void DeleteSubscriber1Click();
  void Find1Click();
  void ListBox1Click();
  void ListBox1Exit();
  void PopupMenu1Popup();
  void ListBox1MouseMove();

  // ---- Newsletter documents (form1_documents.cpp) ----
  void Open1Click();           // "&New Newsletter"
  void Open2Click();           // "&Open Previous"
  void Save1Click();
  void SaveAs1Click();
  void Saveletter(const QString& caption);
  void ImportNewsletter1Click();
  void Close1Click();
  void Button1Click();         // "&Add Attachment"
  void Button2Click();         // "&Del Attachment"
  void ToolButton18Click();    // tool bar "Add attachment"
  // Loads the file named on the command line into the editor.
  void LoadStartFile(const std::string& path);
  // Exit's newsletter step: offers to save a modified text first. False when
  // the user chose to stay.
  bool ExitNewsletterStep();

  // ---- Send run (form1_send.cpp) ----
  void SendNow1Click();
  void ErrorContinue();

  // ---- Field help (form1_help.cpp) ----
  void createhelp();
  void callhelp(const std::string& file);
  void endhelp();
  void FormClick();
  bool InHelpMode() const;

  // ---- Controls (objectName = the member's name) ----
  QToolBar* ToolBar1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusPanels[4] = {};
  QWidget* Client = nullptr;  // the area below the tool bar

  QLabel* Label1 = nullptr;  // "&Mailing List"
  QComboBox* ComboBox2 = nullptr;
  QLabel* Label2 = nullptr;  // "SMT&P Timeout:"
  QSpinBox* SpinEdit1 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QLabel* Label3 = nullptr;  // "Sub&ject:"
  QLineEdit* Edit1 = nullptr;
  QLabel* Label10 = nullptr;  // "Attachments (0):"
  QComboBox* ComboBox1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label9 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QFrame* Panel1 = nullptr;
  QSplitter* Splitter1 = nullptr;
  QListWidget* ListBox1 = nullptr;
  QTextEdit* RichEdit1 = nullptr;
  QMenu* PopupMenu1 = nullptr;

  // Menu entries.
  QAction* NewNewsletter1 = nullptr;
  QAction* OpenPrevious1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* SaveAs1 = nullptr;
  QAction* ImportNewsletter1 = nullptr;
  QAction* SendNow1 = nullptr;
  QAction* Close1 = nullptr;
  QAction* Exit1 = nullptr;
  QAction* Cut1 = nullptr;
  QAction* Copy1 = nullptr;
  QAction* Paste1 = nullptr;
  QAction* SelectAll1 = nullptr;
  QAction* Options1 = nullptr;
  QAction* Find1 = nullptr;
  QAction* AddSubscriber1 = nullptr;
  QAction* ModifySubscriber1 = nullptr;
  QAction* DeleteSubscriber1 = nullptr;
  QAction* Importintoselectedlist1 = nullptr;
  QAction* BackupCurrentList1 = nullptr;
  QAction* RestoreCurrentList1 = nullptr;
  QAction* RefreshSubscriberList1 = nullptr;
  QAction* SaveCurrentMailListasDefault1 = nullptr;
  QAction* UsingPenwright1 = nullptr;
  QAction* About1 = nullptr;
  // Popup menu of ListBox1.
  QAction* AddSubscriber2 = nullptr;
  QAction* ModifySubscriber2 = nullptr;
  QAction* DeleteSubscriber2 = nullptr;
  // Tool bar buttons, left to right.
  QAction* ToolButton1 = nullptr;   // New
  QAction* ToolButton2 = nullptr;   // Open
  QAction* ToolButton3 = nullptr;   // Save
  QAction* ToolButton4 = nullptr;   // Save As...
  QAction* ToolButton18 = nullptr;  // Add attachment
  QAction* ToolButton5 = nullptr;   // Begin sending to Subscribers
  QAction* ToolButton7 = nullptr;   // Cut
  QAction* ToolButton8 = nullptr;   // Copy
  QAction* ToolButton9 = nullptr;   // Paste
  QAction* ToolButton11 = nullptr;  // Options & Properties
  QAction* ToolButton12 = nullptr;  // Run the Sifter
  QAction* ToolButton14 = nullptr;  // Add Subscriber
  QAction* ToolButton15 = nullptr;  // Delete selected Subscriber
  QAction* ToolButton17 = nullptr;  // Help

  // Windows created once at start and kept for the whole run.
  TAddUser* AddUser = nullptr;
  TDeleteUser* DeleteUser = nullptr;
  TFindUser* FindUser = nullptr;
  TAboutBox* AboutBox = nullptr;
  settings::TOptionsForm* OptionsForm = nullptr;
  // The window's shared file-open dialog (title and filter are changed by
  // the commands that use it and stay until changed again).
  TOpenDialog* OpenDialog1 = nullptr;

  // ==== Members added by the newsletter documents, send run and field help ====
  TForm2* Form2 = nullptr;          // name dialog of Save and Save As
  TForm3* Form3 = nullptr;          // Open Previous
  Twhat* what = nullptr;            // field-help viewer
  TProgform* Progform = nullptr;    // shown while sending
  settings::FieldHelp* FieldHelp1 = nullptr;
  // The message and SMTP client of the send run, behind the interface the
  // run needs (tests put a recording one in its place).
  std::shared_ptr<Mailer> Mailer1;

  // The paths of the attachment list ComboBox1, in order.
  std::vector<std::string> Attachments() const;
  void SetAttachments(const std::vector<std::string>& paths);

  // Events of the SMTP client.
  void SMTP1Open();
  void SMTP1Sending();
  void SMTP1AddressRejected(const std::string& address, const std::string& reply, bool& proceed);
  void SMTP1Error(const std::string& text);
  void SMTP1Closed();
  void SMTP1Cancel();
  void SMTP1Progress(long long done, long long total);
  bool Sending() const { return sending_; }

 private:
  void CreateDocumentWindows();  // called by CreateWindows
  void InstallFieldHelp();
  void InstallMailer(std::shared_ptr<Mailer> mailer);
  bool SaveletterDone(const QString& caption);  // false when nothing was saved
  bool OfferSaveIfModified();                   // false when the text must stay
  void ClearNewsletter();
  void AddAttachmentFromDialog();
  bool sending_ = false;
  bool grouped_run_ = false;
  QString failure_status_;  // what the client reported of this run's failure

 public:
  // ==== End of members added by the documents work ====

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolBar();
  void CreateClientArea();
  void CreateStatusBar();
  void CreateWindows();
  void ConnectHandlers();
  void PlaceControls();
  void LoadSubscriberFile(const std::string& list);
  void StoreSubscribers(const std::string& list);
  void SetSubscribers(const std::vector<std::string>& entries);
  void AddSubscriberSorted(const std::string& entry);
  void ShowSubscriberCount();
  std::string MembersFile(const std::string& list) const;

  std::string data_folder_;
  std::string monitor_;
  bool footer_flag_ = false;
  std::string unsubscribe_keyword_;
  std::string smtp_server_;
  std::string sender_name_;
  std::string sender_address_;
  // The subscriber file that could not be read at the last list selection:
  // stores to it are refused so that an unreadable list is never replaced.
  std::string unreadable_members_;
};

}  // namespace newsletter
