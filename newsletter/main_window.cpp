#include "newsletter/main_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "newsletter/about_box.h"
#include "newsletter/open_dialog.h"
#include "newsletter/subscriber_dialogs.h"
#include "platform/exceptions.h"
#include "platform/version.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "settings/ui/list_names_watch.h"
#include "settings/ui/options_form.h"
#include "ui/icons.h"
#include "ui/modal.h"

namespace newsletter {

namespace {

QAction* MenuEntry(QMenu* menu, const char* name, const QString& caption,
                   const QKeySequence& shortcut = {}) {
  auto* a = menu->addAction(caption);
  a->setObjectName(name);
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  return a;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

TForm1::TForm1(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form1");
  setWindowTitle("Penwright - No Mail List Selected");
  setWindowIcon(ui::ThemeIcon("mail-send", QStyle::SP_DesktopIcon));
  CreateMenus();
  CreateToolBar();
  CreateClientArea();
  CreateStatusBar();
  CreateWindows();
  ConnectHandlers();

  setMinimumWidth(593);
  resize(622, 451);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  FormCreate(arguments);
}

TForm1::~TForm1() = default;

void TForm1::CreateMenus() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("File1");
  NewNewsletter1 = MenuEntry(file, "NewNewsletter1", "&New Newsletter");
  OpenPrevious1 = MenuEntry(file, "OpenPrevious1", "&Open Previous");
  Save1 = MenuEntry(file, "Save1", "&Save");
  SaveAs1 = MenuEntry(file, "SaveAs1", "Save &As...");
  ImportNewsletter1 = MenuEntry(file, "ImportNewsletter1", "&Import Newsletter");
  file->addSeparator();
  SendNow1 = MenuEntry(file, "SendNow1", "Send N&ow");
  file->addSeparator();
  Close1 = MenuEntry(file, "Close1", "&Close");
  Exit1 = MenuEntry(file, "Exit1", "E&xit");

  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->setObjectName("Edit2");
  Cut1 = MenuEntry(edit, "Cut1", "&Cut", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  Copy1 = MenuEntry(edit, "Copy1", "Co&py", QKeySequence(Qt::CTRL | Qt::Key_C));
  Paste1 = MenuEntry(edit, "Paste1", "Pas&te", QKeySequence(Qt::SHIFT | Qt::Key_Insert));
  SelectAll1 = MenuEntry(edit, "SelectAll1", "Se&lect All", QKeySequence(Qt::CTRL | Qt::Key_S));
  edit->addSeparator();
  Options1 = MenuEntry(edit, "Options1", "Setup && &Options");

  QMenu* subs = menuBar()->addMenu("&Subscribers");
  subs->setObjectName("Subscribers1");
  Find1 = MenuEntry(subs, "Find1", "Find", QKeySequence(Qt::CTRL | Qt::Key_F));
  subs->addSeparator();
  AddSubscriber1 = MenuEntry(subs, "AddSubscriber1", "Add Subscriber", QKeySequence(Qt::CTRL | Qt::Key_I));
  ModifySubscriber1 = MenuEntry(subs, "ModifySubscriber1", "Modify Subscriber");
  ModifySubscriber1->setEnabled(false);
  DeleteSubscriber1 =
      MenuEntry(subs, "DeleteSubscriber1", "Delete Subscriber", QKeySequence(Qt::CTRL | Qt::Key_D));
  DeleteSubscriber1->setEnabled(false);
  subs->addSeparator();
  Importintoselectedlist1 = MenuEntry(subs, "Importintoselectedlist1", "Import into selected list");
  BackupCurrentList1 = MenuEntry(subs, "BackupCurrentList1", "Backup Current List");
  RestoreCurrentList1 = MenuEntry(subs, "RestoreCurrentList1", "Restore Current List");
  subs->addSeparator();
  RefreshSubscriberList1 = MenuEntry(subs, "RefreshSubscriberList1", "Refresh Subscriber List");
  SaveCurrentMailListasDefault1 =
      MenuEntry(subs, "SaveCurrentMailListasDefault1", "Save Current Mail List as Default");

  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("Help1");
  UsingPenwright1 = MenuEntry(help, "UsingPenwright1", "Using Penwright");
  help->addSeparator();
  About1 = MenuEntry(help, "About1", "&About");

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  AddSubscriber2 = MenuEntry(PopupMenu1, "AddSubscriber2", "Add Subscriber");
  ModifySubscriber2 = MenuEntry(PopupMenu1, "ModifySubscriber2", "Modify Subscriber");
  ModifySubscriber2->setEnabled(false);
  DeleteSubscriber2 = MenuEntry(PopupMenu1, "DeleteSubscriber2", "Delete Subscriber");
}

void TForm1::CreateToolBar() {
  ToolBar1 = addToolBar("Tools");
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  ToolBar1->setIconSize(QSize(20, 20));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  auto button = [&](const char* name, const char* theme, QStyle::StandardPixmap fallback,
                    const QString& hint) {
    QAction* a = ToolBar1->addAction(ui::ThemeIcon(theme, fallback), hint);
    a->setObjectName(name);
    a->setToolTip(hint);  // no status tip: it would cover the status panels
    return a;
  };
  ToolButton1 = button("ToolButton1", "document-new", QStyle::SP_FileIcon, "New");
  ToolButton2 = button("ToolButton2", "document-open", QStyle::SP_DialogOpenButton, "Open");
  ToolButton3 = button("ToolButton3", "document-save", QStyle::SP_DialogSaveButton, "Save");
  ToolButton4 = button("ToolButton4", "document-save-as", QStyle::SP_DriveFDIcon, "Save As...");
  ToolButton18 = button("ToolButton18", "mail-attachment", QStyle::SP_FileLinkIcon, "Add attachment");
  ToolBar1->addSeparator();
  ToolButton5 = button("ToolButton5", "mail-send", QStyle::SP_ArrowRight, "Begin sending to Subscribers");
  ToolBar1->addSeparator();
  ToolButton7 = button("ToolButton7", "edit-cut", QStyle::SP_DialogDiscardButton, "Cut");
  ToolButton8 = button("ToolButton8", "edit-copy", QStyle::SP_FileDialogContentsView, "Copy");
  ToolButton9 = button("ToolButton9", "edit-paste", QStyle::SP_DialogApplyButton, "Paste");
  ToolBar1->addSeparator();
  ToolButton11 = button("ToolButton11", "preferences-system", QStyle::SP_FileDialogDetailedView,
                        "Options & Properties");
  ToolButton12 = button("ToolButton12", "mail-send-receive", QStyle::SP_MediaPlay, "Run the Sifter");
  ToolBar1->addSeparator();
  ToolButton14 = button("ToolButton14", "contact-new", QStyle::SP_FileDialogNewFolder, "Add Subscriber");
  ToolButton15 = button("ToolButton15", "list-remove", QStyle::SP_TrashIcon, "Delete selected Subscriber");
  ToolBar1->addSeparator();
  ToolButton17 = button("ToolButton17", "help-contents", QStyle::SP_DialogHelpButton, "Help");
}

void TForm1::CreateClientArea() {
  Client = new QWidget(this);
  Client->setObjectName("Client");
  setCentralWidget(Client);
  // Controls are placed by hand: FormResize moves them as the window grows.
  Label1 = MakeLabel(Client, "Label1", "&Mailing List");
  Label1->setGeometry(8, 4, 200, 18);
  ComboBox2 = new QComboBox(Client);
  ComboBox2->setObjectName("ComboBox2");
  ComboBox2->setEditable(true);
  ComboBox2->setInsertPolicy(QComboBox::NoInsert);
  ComboBox2->setToolTip("Currently selected mailing list");
  ComboBox2->setGeometry(8, 22, 190, 26);
  Label1->setBuddy(ComboBox2);

  BitBtn1 = new QPushButton(Client);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn1->setIcon(ui::ThemeIcon("help-faq", QStyle::SP_MessageBoxQuestion));
  BitBtn1->setToolTip("Click me to get information");
  BitBtn1->setGeometry(204, 22, 28, 26);

  Label2 = MakeLabel(Client, "Label2", "SMT&P Timeout:");
  SpinEdit1 = new QSpinBox(Client);
  SpinEdit1->setObjectName("SpinEdit1");
  SpinEdit1->setRange(10, 5000);
  SpinEdit1->setValue(120);
  SpinEdit1->setToolTip("Modifies SMTP time value (seconds)");
  SpinEdit1->resize(80, 26);
  Label2->setBuddy(SpinEdit1);

  Label3 = MakeLabel(Client, "Label3", "Sub&ject:");
  Label3->setGeometry(8, 52, 200, 18);
  Edit1 = new QLineEdit(Client);
  Edit1->setObjectName("Edit1");
  Edit1->setToolTip("Subject of your newsletter");
  Edit1->setGeometry(8, 70, 360, 26);
  Label3->setBuddy(Edit1);

  Label10 = MakeLabel(Client, "Label10", "Attachments (0):");
  Label10->setGeometry(8, 100, 200, 18);
  ComboBox1 = new QComboBox(Client);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setToolTip("Attachments");
  ComboBox1->setGeometry(8, 118, 360, 26);

  GroupBox1 = new QGroupBox(" Current Properties ", Client);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->resize(240, 108);
  auto* props = new QVBoxLayout(GroupBox1);
  props->setContentsMargins(8, 4, 8, 4);
  props->setSpacing(2);
  Label9 = MakeLabel(GroupBox1, "Label9", "No Mail List selected");
  Label4 = MakeLabel(GroupBox1, "Label4", "No SMTP server configured");
  Label6 = MakeLabel(GroupBox1, "Label6", "");
  Label7 = MakeLabel(GroupBox1, "Label7", "");
  for (QLabel* l : {Label9, Label4, Label6, Label7}) {
    l->setTextFormat(Qt::PlainText);
    props->addWidget(l);
  }
  props->addStretch();
  Label6->hide();
  Label7->hide();

  Button1 = new QPushButton("&Add Attachment", Client);
  Button1->setObjectName("Button1");
  Button1->resize(114, 26);
  Button2 = new QPushButton("&Del Attachment", Client);
  Button2->setObjectName("Button2");
  Button2->resize(114, 26);

  Panel1 = new QFrame(Client);
  Panel1->setObjectName("Panel1");
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* panel_layout = new QHBoxLayout(Panel1);
  panel_layout->setContentsMargins(1, 1, 1, 1);
  Splitter1 = new QSplitter(Qt::Horizontal, Panel1);
  Splitter1->setObjectName("Splitter1");
  Splitter1->setToolTip("Use this bar to resize the windows");
  Splitter1->setChildrenCollapsible(false);
  Splitter1->setHandleWidth(5);
  panel_layout->addWidget(Splitter1);

  ListBox1 = new QListWidget(Splitter1);
  ListBox1->setObjectName("ListBox1");
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  ListBox1->setMouseTracking(true);
  ListBox1->viewport()->setMouseTracking(true);
  ListBox1->installEventFilter(this);
  ListBox1->viewport()->installEventFilter(this);

  RichEdit1 = new QTextEdit(Splitter1);
  RichEdit1->setObjectName("RichEdit1");
  QFont courier("Courier");
  courier.setStyleHint(QFont::TypeWriter);
  courier.setFixedPitch(true);
  RichEdit1->setFont(courier);
  RichEdit1->setAcceptRichText(true);
  RichEdit1->setTabChangesFocus(false);
  RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({120, 480});
  Splitter1->handle(1)->setToolTip("Use this bar to resize the windows");
  Client->installEventFilter(this);
}

void TForm1::CreateStatusBar() {
  StatusBar1 = statusBar();
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(true);
  const int widths[4] = {100, 100, 120, 200};
  for (int i = 0; i < 4; ++i) {
    StatusPanels[i] = new QLabel(StatusBar1);
    StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    StatusPanels[i]->setAlignment(Qt::AlignCenter);
    StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusPanels[i]->setMinimumWidth(widths[i]);
    StatusBar1->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
  }
}

void TForm1::CreateWindows() {
  AddUser = new TAddUser(this);
  DeleteUser = new TDeleteUser(this);
  FindUser = new TFindUser(this);
  AboutBox = new TAboutBox(this);
  OptionsForm = new settings::TOptionsForm(this);
  OptionsForm->Load();
  OpenDialog1 = new TOpenDialog;
  CreateDocumentWindows();
}

QString TForm1::Panel(int index) const { return StatusPanels[index]->text(); }

void TForm1::SetPanel(int index, const QString& text) { StatusPanels[index]->setText(text); }

std::string TForm1::SelectedList() const { return ComboBox2->currentText().toStdString(); }

std::vector<std::string> TForm1::Subscribers() const {
  std::vector<std::string> out;
  out.reserve(ListBox1->count());
  for (int i = 0; i < ListBox1->count(); ++i) out.push_back(ListBox1->item(i)->text().toStdString());
  return out;
}

// Start-up: the order matters (the default list is selected even when the
// stored geometry is unusable).
void TForm1::FormCreate(const QStringList& arguments) {
  endhelp();
  SetPanel(0, "Date: " + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
  SetPanel(1, platform::kVersionCaption);
  ui::Guarded(this, [&] { UpdateLists(); });
  // Lists the other program creates or deletes show up without a restart.
  new settings::TListNamesWatch(this, [this](const auto& names) { settings::RefillListNames(*ComboBox2, names); });

  ui::Guarded(this, [&] {
    settings::TRegistry reg;
    if (!reg.OpenKey(settings::kOptionsKey, true)) return;
    {
      const QSignalBlocker block(ComboBox2);  // the list is selected once, below
      ComboBox2->setEditText(QString::fromStdString(settings::Read(reg, settings::options::kDefaultList)));
    }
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

  if (!ComboBox2->currentText().isEmpty()) ui::Guarded(this, [&] { ComboBox2Change(); });
  if (!arguments.isEmpty()) ui::Guarded(this, [&] { LoadStartFile(arguments.first().toStdString()); });
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TForm1::mousePressEvent(QMouseEvent* event) {
  QMainWindow::mousePressEvent(event);
  FormClick();
}

void TForm1::ConnectHandlers() {
  auto on = [this](QAction* a, void (TForm1::*handler)()) {
    connect(a, &QAction::triggered, this, [this, handler] { ui::Guarded(this, [&] { (this->*handler)(); }); });
  };
  on(NewNewsletter1, &TForm1::Open1Click);
  on(OpenPrevious1, &TForm1::Open2Click);
  on(Save1, &TForm1::Save1Click);
  on(SaveAs1, &TForm1::SaveAs1Click);
  on(ImportNewsletter1, &TForm1::ImportNewsletter1Click);
  on(SendNow1, &TForm1::SendNow1Click);
  on(Close1, &TForm1::Close1Click);
  on(Exit1, &TForm1::Exit1Click);
  on(Cut1, &TForm1::Cut1Click);
  on(Copy1, &TForm1::Copy1Click);
  on(Paste1, &TForm1::Paste1Click);
  on(SelectAll1, &TForm1::SelectAll1Click);
  on(Options1, &TForm1::Options1Click);
  on(Find1, &TForm1::Find1Click);
  on(AddSubscriber1, &TForm1::AddSubscriber1Click);
  on(ModifySubscriber1, &TForm1::ModifySubscriber1Click);
  on(DeleteSubscriber1, &TForm1::DeleteSubscriber1Click);
  on(Importintoselectedlist1, &TForm1::Importintoselectedlist1Click);
  on(BackupCurrentList1, &TForm1::BackupCurrentList1Click);
  on(RestoreCurrentList1, &TForm1::RestoreCurrentList1Click);
  on(RefreshSubscriberList1, &TForm1::RefreshSubscriberList1Click);
  on(SaveCurrentMailListasDefault1, &TForm1::SaveCurrentMailListasDefault1Click);
  on(UsingPenwright1, &TForm1::UsingPenwright1Click);
  on(About1, &TForm1::About1Click);
  on(AddSubscriber2, &TForm1::AddSubscriber1Click);
  on(ModifySubscriber2, &TForm1::ModifySubscriber1Click);
  on(DeleteSubscriber2, &TForm1::DeleteSubscriber1Click);

  on(ToolButton1, &TForm1::Open1Click);
  on(ToolButton2, &TForm1::Open2Click);
  on(ToolButton3, &TForm1::Save1Click);
  on(ToolButton4, &TForm1::SaveAs1Click);
  on(ToolButton18, &TForm1::ToolButton18Click);
  on(ToolButton5, &TForm1::SendNow1Click);
  on(ToolButton7, &TForm1::Cut1Click);
  on(ToolButton8, &TForm1::Copy1Click);
  on(ToolButton9, &TForm1::Paste1Click);
  on(ToolButton11, &TForm1::Options1Click);
  on(ToolButton12, &TForm1::RunSifterClick);
  on(ToolButton14, &TForm1::AddSubscriber1Click);
  on(ToolButton15, &TForm1::DeleteSubscriber1Click);
  on(ToolButton17, &TForm1::UsingPenwright1Click);

  auto click = [this](QPushButton* b, void (TForm1::*handler)()) {
    connect(b, &QPushButton::clicked, this, [this, handler] { ui::Guarded(this, [&] { (this->*handler)(); }); });
  };
  click(Button1, &TForm1::Button1Click);
  click(Button2, &TForm1::Button2Click);
  click(BitBtn1, &TForm1::createhelp);

  connect(ComboBox2, &QComboBox::currentTextChanged, this,
          [this] { ui::Guarded(this, [&] { ComboBox2Change(); }); });
  connect(Splitter1, &QSplitter::splitterMoved, this, [this] { Splitter1Moved(); });
  // The program blocks ListBox1's signals while it changes the list itself,
  // so that only the user's selections give the selection feedback.
  connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] { ListBox1Click(); });
  connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenu1Popup();
    PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(at));
  });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (!ListBox1) return QMainWindow::eventFilter(watched, event);
  if (watched == Client && event->type() == QEvent::Resize) PlaceControls();
  if (watched == ListBox1 && event->type() == QEvent::FocusOut) ListBox1Exit();
  if (watched == ListBox1->viewport() && event->type() == QEvent::MouseMove) ListBox1MouseMove();
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace newsletter
