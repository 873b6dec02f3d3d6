#include "newsletter/main_window.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTextEdit>

#include "newsletter/about_box.h"
#include "newsletter/documents_controller.h"
#include "newsletter/help_viewer.h"
#include "newsletter/lists_controller.h"
#include "newsletter/open_dialog.h"
#include "newsletter/send_controller.h"
#include "newsletter/subscribers_controller.h"
#include "newsletter/window_context.h"
#include "platform/exceptions.h"
#include "platform/shell.h"
#include "platform/text.h"
#include "platform/version.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "settings/ui/field_help.h"
#include "settings/ui/list_names_watch.h"
#include "settings/ui/options_form.h"
#include "ui/icons.h"
#include "ui/modal.h"
#include "ui/open_document.h"

namespace newsletter {

namespace {
constexpr int kMinimumWidth = 593;
// What the editor keeps beside a widened subscriber list.
constexpr int kEditorRoom = 240;
constexpr int kPanelTop = 150;
}  // namespace

// The windows are created once, in the order the program always made them,
// and kept for the whole run.
TForm1::TForm1(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form1");
  setWindowTitle("Penwright - No Mail List Selected");
  setWindowIcon(ui::ThemeIcon("mail-send", QStyle::SP_DesktopIcon));
  c_ = BuildMainWindowControls(*this);
  open_dialog_ = std::make_unique<TOpenDialog>();
  context_ = std::make_unique<WindowContext>(this, c_.ComboBox2, c_.StatusPanels);
  InstallFieldHelp();

  subscribers_ = std::make_unique<SubscribersController>(
      *context_,
      SubscribersController::Controls{c_.ListBox1, c_.ModifySubscriber1, c_.DeleteSubscriber1,
                                      c_.ModifySubscriber2, c_.DeleteSubscriber2},
      *open_dialog_, *field_help_);
  about_box_ = new TAboutBox(this);
  options_form_ = new settings::TOptionsForm(this);
  options_form_->Load();
  options_form_->ShowHelpText = [this](settings::TOptionsForm&, const std::string& path) {
    what_->LoadFile(path);
    ui::ExecModal(*what_);
  };
  documents_ = std::make_unique<DocumentsController>(
      *context_, DocumentsController::Controls{c_.Edit1, c_.RichEdit1, c_.ComboBox1, c_.Label10}, *open_dialog_,
      *field_help_);
  what_ = new Twhat(this);
  send_ = std::make_unique<SendController>(*context_, c_.SpinEdit1, *subscribers_, *documents_, *field_help_);
  lists_ = std::make_unique<ListsController>(
      *context_, ListsController::Controls{c_.ComboBox2, c_.Label9, c_.Label4, c_.Label6, c_.Label7},
      *subscribers_, *documents_);
  ConnectHandlers();

  setMinimumWidth(kMinimumWidth);
  resize(622, 451);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  FormCreate(arguments);
}

TForm1::~TForm1() {
  // The controllers go before the controls they work on: nothing a control
  // still signals while it is taken down may reach them.
  for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

const WindowSettings& TForm1::Settings() const { return context_->settings; }

std::string TForm1::SelectedList() const { return context_->SelectedList(); }

QString TForm1::Panel(int index) const { return context_->Panel(index); }

void TForm1::SetPanel(int index, const QString& text) { context_->SetPanel(index, text); }

// Start-up: the order matters (the default list is selected even when the
// stored geometry is unusable).
void TForm1::FormCreate(const QStringList& arguments) {
  endhelp();
  SetPanel(0, "Date: " + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
  SetPanel(1, platform::kVersionCaption);
  ui::Guarded(this, [&] { lists_->UpdateLists(); });
  // Lists the other program creates or deletes show up without a restart.
  new settings::TListNamesWatch(this, [this](const auto& names) { settings::RefillListNames(*c_.ComboBox2, names); });

  ui::Guarded(this, [&] {
    settings::TRegistry reg;
    if (!reg.OpenKey(settings::kOptionsKey, true)) return;
    // The list is selected once, below.
    lists_->SetSelectorText(settings::Read(reg, settings::options::kDefaultList));
    namespace options = settings::options;
    for (const settings::TNumber setting : {options::kTop, options::kLeft, options::kHeight, options::kWidth}) {
      const char* name = setting.name;
      const auto stored = settings::ReadIfExists(reg, setting.AsText());
      if (!stored) continue;
      const std::string& text = *stored;
      int value = 0;
      try {
        value = platform::StrToInt(text);
      } catch (const platform::EConvertError&) {
        throw platform::EConvertError(std::string("The stored window value \"") + name + "\" ('" + text +
                                      "') is not a whole number; the window keeps its own size and place.");
      }
      if (name[0] == 'T') move(x(), value);
      else if (name[0] == 'L') move(value, y());
      else if (name[0] == 'H') resize(width(), value);
      else resize(value, height());
    }
  });
  ui::Guarded(this, [&] {
    settings::TRegistry reg;
    if (reg.OpenKey(settings::kOptionsKey, true)) RestoreSubscriberPane(reg);
  });

  if (!context_->SelectedList().empty()) ui::Guarded(this, [&] { lists_->ComboBox2Change(); });
  if (!arguments.isEmpty())
    ui::Guarded(this, [&] { documents_->LoadStartFile(arguments.first().toStdString()); });
  // A send run of the selected list that stopped early is offered for
  // resuming once the newsletter named on the command line is in place.
  ui::Guarded(this, [&] { send_->OfferStoppedRun(); });
}

void TForm1::InstallFieldHelp() {
  field_help_ = new settings::FieldHelp(this, settings::MainWindowHelpControls(), "ListBox1");
  field_help_->setObjectName("FieldHelp1");
  field_help_->DataFolder = [this] { return context_->settings.data_folder; };
  field_help_->ShowFile = [this](const std::string& path) {
    what_->LoadFile(path);
    ui::ExecModal(*what_);
  };
  // An unreadable help file goes to the error box; the window stays in help
  // mode (a click on its background leaves it).
  field_help_->Trigger = [this](const std::string& file) {
    ui::Guarded(this, [&] { field_help_->CallHelp(file); });
  };
  field_help_->Connect(settings::MainWindowHelpTriggers());
}

void TForm1::createhelp() { field_help_->CreateHelp(); }

void TForm1::endhelp() { field_help_->EndHelp(); }

void TForm1::FormClick() { endhelp(); }

bool TForm1::InHelpMode() const { return field_help_->InHelpMode(); }

void TForm1::ConnectHandlers() {
  // Every command runs under the error guard: a failure shows the error box
  // and the program goes on.
  auto guarded = [this](auto handler) {
    return [this, handler] { ui::Guarded(this, handler); };
  };
  auto on = [&](QAction* a, auto handler) { connect(a, &QAction::triggered, this, guarded(handler)); };
  auto click = [&](QPushButton* b, auto handler) { connect(b, &QPushButton::clicked, this, guarded(handler)); };
  DocumentsController& documents = *documents_;
  SubscribersController& subscribers = *subscribers_;
  ListsController& lists = *lists_;

  for (QAction* a : {c_.NewNewsletter1, c_.ToolButton1}) on(a, [&documents] { documents.Open1Click(); });
  for (QAction* a : {c_.OpenPrevious1, c_.ToolButton2}) on(a, [&documents] { documents.Open2Click(); });
  for (QAction* a : {c_.Save1, c_.ToolButton3}) on(a, [&documents] { documents.Save1Click(); });
  for (QAction* a : {c_.SaveAs1, c_.ToolButton4}) on(a, [&documents] { documents.SaveAs1Click(); });
  on(c_.ImportNewsletter1, [&documents] { documents.ImportNewsletter1Click(); });
  on(c_.ToolButton18, [&documents] { documents.ToolButton18Click(); });
  on(c_.Close1, [&documents] { documents.Close1Click(); });
  for (QAction* a : {c_.SendNow1, c_.ToolButton5}) on(a, [this] { SendNowAsked(); });
  on(c_.SendTest1, [this] { send_->SendTest1Click(); });
  on(c_.Exit1, [this] { Exit1Click(); });

  for (QAction* a : {c_.Cut1, c_.ToolButton7}) on(a, [this] { Cut1Click(); });
  for (QAction* a : {c_.Copy1, c_.ToolButton8}) on(a, [this] { Copy1Click(); });
  for (QAction* a : {c_.Paste1, c_.ToolButton9}) on(a, [this] { Paste1Click(); });
  on(c_.SelectAll1, [this] { SelectAll1Click(); });
  for (QAction* a : {c_.Options1, c_.ToolButton11}) on(a, [this] { Options1Click(); });
  on(c_.ToolButton12, [this] { RunSifterClick(); });
  for (QAction* a : {c_.UsingPenwright1, c_.ToolButton17}) on(a, [this] { UsingPenwright1Click(); });
  on(c_.About1, [this] { About1Click(); });

  on(c_.Find1, [&subscribers] { subscribers.Find1Click(); });
  for (QAction* a : {c_.AddSubscriber1, c_.AddSubscriber2, c_.ToolButton14})
    on(a, [&subscribers] { subscribers.AddSubscriber1Click(); });
  for (QAction* a : {c_.ModifySubscriber1, c_.ModifySubscriber2})
    on(a, [&subscribers] { subscribers.ModifySubscriber1Click(); });
  for (QAction* a : {c_.DeleteSubscriber1, c_.DeleteSubscriber2, c_.ToolButton15})
    on(a, [&subscribers] { subscribers.DeleteSubscriber1Click(); });
  on(c_.Importintoselectedlist1, [&subscribers] { subscribers.Importintoselectedlist1Click(); });
  on(c_.BackupCurrentList1, [&subscribers] { subscribers.BackupCurrentList1Click(); });
  on(c_.RestoreCurrentList1, [&subscribers] { subscribers.RestoreCurrentList1Click(); });
  on(c_.RefreshSubscriberList1, [&lists] { lists.RefreshSubscriberList1Click(); });
  on(c_.SaveCurrentMailListasDefault1, [&lists] { lists.SaveCurrentMailListasDefault1Click(); });

  click(c_.Button1, [&documents] { documents.Button1Click(); });
  click(c_.Button2, [&documents] { documents.Button2Click(); });
  click(c_.BitBtn1, [this] { createhelp(); });

  connect(c_.ComboBox2, &QComboBox::currentTextChanged, this, guarded([&lists] { lists.ComboBox2Change(); }));
  connect(c_.ComboBox2, &QComboBox::textActivated, this, [this, &lists](const QString& picked) {
    ui::Guarded(this, [&] { lists.ComboBox2Select(picked.toStdString()); });
  });
  connect(c_.Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });
  // The program blocks ListBox1's signals while it changes the list itself,
  // so that only the user's selections give the selection feedback.
  connect(c_.ListBox1, &QListWidget::itemSelectionChanged, this, [&subscribers] { subscribers.ListBox1Click(); });
  connect(c_.ListBox1, &QWidget::customContextMenuRequested, this, [this, &subscribers](const QPoint& at) {
    subscribers.PopupMenu1Popup();
    c_.PopupMenu1->popup(c_.ListBox1->viewport()->mapToGlobal(at));
  });
  c_.ListBox1->installEventFilter(this);
  c_.ListBox1->viewport()->installEventFilter(this);
  c_.Client->installEventFilter(this);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (subscribers_) {
    if (watched == c_.Client && event->type() == QEvent::Resize) PlaceControls();
    if (watched == c_.ListBox1 && event->type() == QEvent::FocusOut) subscribers_->ListBox1Exit();
    if (watched == c_.ListBox1->viewport() && event->type() == QEvent::MouseMove) subscribers_->ListBox1MouseMove();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TForm1::mousePressEvent(QMouseEvent* event) {
  QMainWindow::mousePressEvent(event);
  FormClick();
}

void TForm1::FormResize() {
  if (width() < kMinimumWidth) resize(kMinimumWidth, height());
  PlaceControls();
  if (isVisible()) {
    ui::Guarded(this, [&] {
      namespace options = settings::options;
      settings::TRegistry reg;
      reg.OpenKey(settings::kOptionsKey, true);
      settings::Write(reg, options::kTop, y());
      settings::Write(reg, options::kLeft, x());
      settings::Write(reg, options::kHeight, height());
      settings::Write(reg, options::kWidth, width());
    });
  }
}

// The controls follow the width of the area below the tool bar; the right
// edge of the subject and attachment fields keeps clear of the properties box.
void TForm1::PlaceControls() {
  const int w = c_.Client->width();
  c_.GroupBox1->move(w - c_.GroupBox1->width() - 10, 2);
  const int left = c_.GroupBox1->x();
  c_.Edit1->resize(left - c_.Edit1->x() - 20, c_.Edit1->height());
  c_.Button1->move(left, 116);
  c_.Button2->move(left + c_.Button1->width() + 12, 116);
  c_.ComboBox1->resize(left - c_.Edit1->x() - 20, c_.ComboBox1->height());
  c_.SpinEdit1->move(left - c_.SpinEdit1->width() - 20, 22);
  c_.Label2->setGeometry(c_.SpinEdit1->x(), 4, 120, 18);
  c_.Panel1->setGeometry(5, kPanelTop, w - 10, std::max(0, c_.Client->height() - kPanelTop - 2));
}

void TForm1::Splitter1Moved() {
  // Keep the subscriber list readable and the editor usable: the list may
  // grow past 300 in a wide window as long as the editor keeps its room.
  const int total = c_.Splitter1->width() - c_.Splitter1->handleWidth();
  const int pos = c_.ListBox1->width();
  const int widest = std::max(300, total - kEditorRoom);
  const int fixed = pos <= 120 ? 121 : pos > widest ? widest : pos;
  if (fixed != pos) c_.Splitter1->setSizes({fixed, std::max(0, total - fixed)});
  ui::Guarded(this, [&] {
    settings::TRegistry reg;
    reg.OpenKey(settings::kOptionsKey, true);
    settings::Write(reg, settings::options::kSubscriberPaneWidth, fixed);
  });
}

void TForm1::RestoreSubscriberPane(settings::TRegistry& reg) {
  // Wide enough for a usual address at the window's font until the user
  // drags it; a stored width that is no number is passed over.
  int width = std::clamp(c_.ListBox1->fontMetrics().horizontalAdvance("firstname.lastname@example.org") + 24,
                         121, 300);
  if (const auto stored = settings::ReadIfExists(reg, settings::options::kSubscriberPaneWidth.AsText())) {
    try {
      width = std::max(121, platform::StrToInt(*stored));
    } catch (const platform::EConvertError&) {
    }
  }
  const int total = std::max(c_.Splitter1->width() - c_.Splitter1->handleWidth(), width + kEditorRoom);
  c_.Splitter1->setSizes({width, total - width});
}

void TForm1::SendNowAsked() {
  // A newsletter without a subject is usually a slip; it is sent only when
  // the user says so. Without a list or during a run the command does
  // nothing anyway, so there is nothing to ask.
  const bool blank = QString::fromStdString(documents_->Subject()).trimmed().isEmpty();
  if (blank && send_->State() == RunState::Idle && !context_->SelectedList().empty()) {
    QMessageBox ask(QMessageBox::Question, "Send Now", "The newsletter has no subject. Send it without one?",
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setObjectName("EmptySubjectQuestion");
    ask.setDefaultButton(QMessageBox::No);
    if (ui::ExecModal(ask) != QMessageBox::Yes) {
      c_.Edit1->setFocus();
      return;
    }
  }
  send_->SendNow1Click();
}

void TForm1::Cut1Click() {
  if (c_.RichEdit1->hasFocus()) c_.RichEdit1->cut();
}

void TForm1::Copy1Click() {
  if (c_.Edit1->hasFocus()) c_.Edit1->copy();
  if (c_.RichEdit1->hasFocus()) c_.RichEdit1->copy();
}

void TForm1::Paste1Click() {
  if (c_.Edit1->hasFocus()) c_.Edit1->paste();
  if (c_.RichEdit1->hasFocus()) c_.RichEdit1->paste();
}

void TForm1::SelectAll1Click() { c_.RichEdit1->selectAll(); }

void TForm1::Options1Click() {
  options_form_->Execute();
  lists_->UpdateLists();
}

void TForm1::UsingPenwright1Click() { ui::OpenOrSay(this, "the help document", "penwright.hlp"); }

void TForm1::RunSifterClick() { ui::OpenOrSay(this, "the Sifter", "Sifter"); }

void TForm1::About1Click() { ui::ExecModal(*about_box_); }

void TForm1::Exit1Click() {
  if (close()) QApplication::quit();
}

// Exit and the frame's close button alike: a modified newsletter is not
// lost without a question.
void TForm1::closeEvent(QCloseEvent* event) {
  bool leave = false;
  ui::Guarded(this, [&] { leave = documents_->ExitNewsletterStep(); });
  if (leave) event->accept();
  else event->ignore();
}

}  // namespace newsletter
