// The newsletter program's main window: it builds the controls
// (main_window_controls.*) and wires them to the controllers that do the
// work, each in files of its own:
//   lists_controller        settings refresh and list selection
//   subscribers_controller  the subscriber list and its commands
//   documents_controller    the newsletter: new, open, save, attachments
//   send_controller         the send run and its run state
// The window itself keeps start-up, layout, the field help and the commands
// that only dispatch (edit menu, options, help, about, watcher, exit).
// Tests find its controls by objectName.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <string>

#include "newsletter/main_window_controls.h"

namespace settings {
class FieldHelp;
class TOptionsForm;
class TRegistry;
}  // namespace settings

namespace newsletter {

class DocumentsController;
class ListsController;
class SendController;
class SubscribersController;
class TAboutBox;
class TOpenDialog;
class Twhat;
class WindowContext;
struct WindowSettings;

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // arguments: the program's command-line arguments without the program name.
  explicit TForm1(const QStringList& arguments = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  ListsController& Lists() { return *lists_; }
  SubscribersController& Subscribers() { return *subscribers_; }
  DocumentsController& Documents() { return *documents_; }
  SendController& Send() { return *send_; }

  // The settings as the last refresh and list selection left them.
  const WindowSettings& Settings() const;
  // The list selector's text: the list the commands work on.
  std::string SelectedList() const;
  // Status bar panels 0..3.
  QString Panel(int index) const;
  void SetPanel(int index, const QString& text);
  // The window's shared file-open dialog (title and filter are changed by
  // the commands that use it and stay until changed again).
  TOpenDialog& OpenDialog1() { return *open_dialog_; }

  // ---- Field help ----
  void createhelp();
  void endhelp();
  void FormClick();  // a click on the window's background
  bool InHelpMode() const;

  // Splitter1 was moved: keeps the subscriber list readable and the editor
  // usable, and remembers the list's width for the next start.
  void Splitter1Moved();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void FormCreate(const QStringList& arguments);
  void FormResize();
  void PlaceControls();
  // "Send N&ow", after asking about a newsletter without a subject.
  void SendNowAsked();
  void RestoreSubscriberPane(settings::TRegistry& reg);
  void InstallFieldHelp();
  void ConnectHandlers();

  void Cut1Click();
  void Copy1Click();
  void Paste1Click();
  void SelectAll1Click();
  void Options1Click();
  void UsingPenwright1Click();
  void About1Click();
  void RunSifterClick();
  void Exit1Click();

  MainWindowControls c_;
  std::unique_ptr<TOpenDialog> open_dialog_;
  std::unique_ptr<WindowContext> context_;
  settings::FieldHelp* field_help_ = nullptr;
  Twhat* what_ = nullptr;  // the field-help viewer
  TAboutBox* about_box_ = nullptr;
  settings::TOptionsForm* options_form_ = nullptr;
  std::unique_ptr<SubscribersController> subscribers_;
  std::unique_ptr<DocumentsController> documents_;
  std::unique_ptr<SendController> send_;
  std::unique_ptr<ListsController> lists_;
};

}  // namespace newsletter
