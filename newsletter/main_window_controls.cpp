/*
 * Builds every control of the main window and gives each an objectName, so the window and tests
 * can find it. BuildMainWindowControls runs four builders (menus, tool bar, client area, status
 * bar), and each fills its part of one MainWindowControls. That struct holds plain pointers; the
 * window owns the widgets through Qt parenting. Most client-area controls get a fixed geometry
 * here, while those that follow the window's width get only a size and are placed later by
 * TForm1::PlaceControls. Some subscriber commands start disabled.
 */
#include "newsletter/main_window_controls.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "newsletter/mailer.h"
#include "ui/icons.h"

namespace newsletter {

namespace {

// Adds an entry to the menu and names it after its field. The default shortcut is an empty
// QKeySequence, which is skipped, so entries without one keep no shortcut at all.
QAction* MenuEntry(QMenu* menu, const char* name, const QString& caption,
                   const QKeySequence& shortcut = {}) {
  auto* a = menu->addAction(caption);
  a->setObjectName(name);
  if (!shortcut.isEmpty()) a->setShortcut(shortcut);
  return a;
}

// Gives a label its text, parent and objectName in one call. The caller chooses the text format
// and the geometry.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// Menu captions use "&" to mark the mnemonic letter, so "E&xit" answers Alt+X inside the File
// menu.
void CreateMenus(QMainWindow& window, MainWindowControls& c) {
  QMenu* file = window.menuBar()->addMenu("&File");
  file->setObjectName("File1");
  c.NewNewsletter1 = MenuEntry(file, "NewNewsletter1", "&New Newsletter");
  c.OpenPrevious1 = MenuEntry(file, "OpenPrevious1", "&Open Previous");
  c.Save1 = MenuEntry(file, "Save1", "&Save");
  c.SaveAs1 = MenuEntry(file, "SaveAs1", "Save &As...");
  c.ImportNewsletter1 = MenuEntry(file, "ImportNewsletter1", "&Import Newsletter");
  file->addSeparator();
  c.SendNow1 = MenuEntry(file, "SendNow1", "Send N&ow");
  c.SendTest1 = MenuEntry(file, "SendTest1", "Send a &Test");
  file->addSeparator();
  c.Close1 = MenuEntry(file, "Close1", "&Close");
  c.Exit1 = MenuEntry(file, "Exit1", "E&xit");

  QMenu* edit = window.menuBar()->addMenu("&Edit");
  edit->setObjectName("Edit2");
  c.Cut1 = MenuEntry(edit, "Cut1", "&Cut", QKeySequence(Qt::SHIFT | Qt::Key_Delete));
  c.Copy1 = MenuEntry(edit, "Copy1", "Co&py", QKeySequence(Qt::CTRL | Qt::Key_C));
  c.Paste1 = MenuEntry(edit, "Paste1", "Pas&te", QKeySequence(Qt::SHIFT | Qt::Key_Insert));
  c.SelectAll1 = MenuEntry(edit, "SelectAll1", "Se&lect All", QKeySequence(Qt::CTRL | Qt::Key_S));
  edit->addSeparator();
  // In a caption, "&&" shows one literal ampersand and "&O" is the mnemonic, so the entry reads
  // "Setup & Options" and underlines the O.
  c.Options1 = MenuEntry(edit, "Options1", "Setup && &Options");

  QMenu* subs = window.menuBar()->addMenu("&Subscribers");
  subs->setObjectName("Subscribers1");
  c.Find1 = MenuEntry(subs, "Find1", "Find", QKeySequence(Qt::CTRL | Qt::Key_F));
  subs->addSeparator();
  c.AddSubscriber1 = MenuEntry(subs, "AddSubscriber1", "Add Subscriber", QKeySequence(Qt::CTRL | Qt::Key_I));
  c.ModifySubscriber1 = MenuEntry(subs, "ModifySubscriber1", "Modify Subscriber");
  // The Modify and Delete entries start disabled. SubscribersController is given these actions in
  // its Controls and decides when they can be used.
  c.ModifySubscriber1->setEnabled(false);
  c.DeleteSubscriber1 =
      MenuEntry(subs, "DeleteSubscriber1", "Delete Subscriber", QKeySequence(Qt::CTRL | Qt::Key_D));
  c.DeleteSubscriber1->setEnabled(false);
  subs->addSeparator();
  c.Importintoselectedlist1 = MenuEntry(subs, "Importintoselectedlist1", "Import into selected list");
  c.BackupCurrentList1 = MenuEntry(subs, "BackupCurrentList1", "Backup Current List");
  c.RestoreCurrentList1 = MenuEntry(subs, "RestoreCurrentList1", "Restore Current List");
  subs->addSeparator();
  c.RefreshSubscriberList1 = MenuEntry(subs, "RefreshSubscriberList1", "Refresh Subscriber List");
  c.SaveCurrentMailListasDefault1 =
      MenuEntry(subs, "SaveCurrentMailListasDefault1", "Save Current Mail List as Default");

  QMenu* help = window.menuBar()->addMenu("&Help");
  help->setObjectName("Help1");
  c.UsingPenwright1 = MenuEntry(help, "UsingPenwright1", "Using Penwright");
  help->addSeparator();
  c.About1 = MenuEntry(help, "About1", "&About");

  // The subscriber pop-up belongs to the window but not to the menu bar. The window's
  // customContextMenuRequested handler opens it at the clicked point of ListBox1.
  c.PopupMenu1 = new QMenu(&window);
  c.PopupMenu1->setObjectName("PopupMenu1");
  c.AddSubscriber2 = MenuEntry(c.PopupMenu1, "AddSubscriber2", "Add Subscriber");
  c.ModifySubscriber2 = MenuEntry(c.PopupMenu1, "ModifySubscriber2", "Modify Subscriber");
  c.ModifySubscriber2->setEnabled(false);
  c.DeleteSubscriber2 = MenuEntry(c.PopupMenu1, "DeleteSubscriber2", "Delete Subscriber");
}

// The tool bar is fixed in place and shows icons only, so each action's hint appears only as its
// tooltip.
void CreateToolBar(QMainWindow& window, MainWindowControls& c) {
  c.ToolBar1 = window.addToolBar("Tools");
  c.ToolBar1->setObjectName("ToolBar1");
  c.ToolBar1->setMovable(false);
  c.ToolBar1->setFloatable(false);
  c.ToolBar1->setIconSize(QSize(20, 20));
  c.ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // Each button takes the desktop theme's icon by name and falls back to the given standard pixmap
  // when the theme has none.
  auto button = [&](const char* name, const char* theme, QStyle::StandardPixmap fallback,
                    const QString& hint) {
    QAction* a = c.ToolBar1->addAction(ui::ThemeIcon(theme, fallback), hint);
    a->setObjectName(name);
    a->setToolTip(hint);  // no status tip: it would cover the status panels
    return a;
  };
  c.ToolButton1 = button("ToolButton1", "document-new", QStyle::SP_FileIcon, "New");
  c.ToolButton2 = button("ToolButton2", "document-open", QStyle::SP_DialogOpenButton, "Open");
  c.ToolButton3 = button("ToolButton3", "document-save", QStyle::SP_DialogSaveButton, "Save");
  c.ToolButton4 = button("ToolButton4", "document-save-as", QStyle::SP_DriveFDIcon, "Save As...");
  c.ToolButton18 = button("ToolButton18", "mail-attachment", QStyle::SP_FileLinkIcon, "Add attachment");
  c.ToolBar1->addSeparator();
  c.ToolButton5 = button("ToolButton5", "mail-send", QStyle::SP_ArrowRight, "Begin sending to Subscribers");
  c.ToolBar1->addSeparator();
  c.ToolButton7 = button("ToolButton7", "edit-cut", QStyle::SP_DialogDiscardButton, "Cut");
  c.ToolButton8 = button("ToolButton8", "edit-copy", QStyle::SP_FileDialogContentsView, "Copy");
  c.ToolButton9 = button("ToolButton9", "edit-paste", QStyle::SP_DialogApplyButton, "Paste");
  c.ToolBar1->addSeparator();
  c.ToolButton11 = button("ToolButton11", "preferences-system", QStyle::SP_FileDialogDetailedView,
                        "Options & Properties");
  c.ToolButton12 = button("ToolButton12", "mail-send-receive", QStyle::SP_MediaPlay, "Run the Sifter");
  c.ToolBar1->addSeparator();
  c.ToolButton14 = button("ToolButton14", "contact-new", QStyle::SP_FileDialogNewFolder, "Add Subscriber");
  c.ToolButton15 = button("ToolButton15", "list-remove", QStyle::SP_TrashIcon, "Delete selected Subscriber");
  c.ToolBar1->addSeparator();
  c.ToolButton17 = button("ToolButton17", "help-contents", QStyle::SP_DialogHelpButton, "Help");
}

// The client area becomes the central widget. TForm1 filters its Resize events to re-place the
// controls.
void CreateClientArea(QMainWindow& window, MainWindowControls& c) {
  c.Client = new QWidget(&window);
  c.Client->setObjectName("Client");
  window.setCentralWidget(c.Client);
  // Controls are placed by hand: FormResize moves them as the window grows.
  c.Label1 = MakeLabel(c.Client, "Label1", "&Mailing List");
  c.Label1->setGeometry(8, 4, 200, 18);
  c.ComboBox2 = new QComboBox(c.Client);
  c.ComboBox2->setObjectName("ComboBox2");
  // The list selector is editable, but typed names are never added as items.
  // ListsController::ComboBox2Change takes back any text that names no list.
  c.ComboBox2->setEditable(true);
  c.ComboBox2->setInsertPolicy(QComboBox::NoInsert);
  c.ComboBox2->setToolTip("Currently selected mailing list");
  c.ComboBox2->setGeometry(8, 22, 190, 26);
  // The label's "&M" mnemonic moves the focus to its buddy, so Alt+M lands in the list selector.
  c.Label1->setBuddy(c.ComboBox2);

  c.BitBtn1 = new QPushButton(c.Client);
  c.BitBtn1->setObjectName("BitBtn1");
  c.BitBtn1->setIcon(ui::ThemeIcon("help-faq", QStyle::SP_MessageBoxQuestion));
  c.BitBtn1->setToolTip("Click me to get information");
  c.BitBtn1->setGeometry(204, 22, 28, 26);

  c.Label2 = MakeLabel(c.Client, "Label2", "SMT&P Timeout:");
  // The timeout is in seconds, from 10 to 5000, and starts at 120 (kDefaultSmtpTimeoutSeconds).
  // PlaceControls sets its position and that of Label2 from the properties box.
  c.SpinEdit1 = new QSpinBox(c.Client);
  c.SpinEdit1->setObjectName("SpinEdit1");
  c.SpinEdit1->setRange(10, 5000);
  c.SpinEdit1->setValue(kDefaultSmtpTimeoutSeconds);
  c.SpinEdit1->setToolTip("Modifies SMTP time value (seconds)");
  c.SpinEdit1->resize(80, 26);
  c.Label2->setBuddy(c.SpinEdit1);

  c.Label3 = MakeLabel(c.Client, "Label3", "Sub&ject:");
  c.Label3->setGeometry(8, 52, 200, 18);
  c.Edit1 = new QLineEdit(c.Client);
  c.Edit1->setObjectName("Edit1");
  c.Edit1->setToolTip("Subject of your newsletter");
  c.Edit1->setGeometry(8, 70, 360, 26);
  c.Label3->setBuddy(c.Edit1);

  c.Label10 = MakeLabel(c.Client, "Label10", "Attachments (0):");
  c.Label10->setGeometry(8, 100, 200, 18);
  c.ComboBox1 = new QComboBox(c.Client);
  c.ComboBox1->setObjectName("ComboBox1");
  c.ComboBox1->setToolTip("Attachments");
  c.ComboBox1->setGeometry(8, 118, 360, 26);

  // The properties box gets only a size here. PlaceControls keeps it 10 pixels from the client
  // area's right edge, and the subject and attachment fields end 20 pixels before it.
  c.GroupBox1 = new QGroupBox(" Current Properties ", c.Client);
  c.GroupBox1->setObjectName("GroupBox1");
  c.GroupBox1->resize(240, 108);
  auto* props = new QVBoxLayout(c.GroupBox1);
  props->setContentsMargins(8, 4, 8, 4);
  props->setSpacing(2);
  c.Label9 = MakeLabel(c.GroupBox1, "Label9", "No Mail List selected");
  c.Label4 = MakeLabel(c.GroupBox1, "Label4", "No SMTP server configured");
  c.Label6 = MakeLabel(c.GroupBox1, "Label6", "");
  c.Label7 = MakeLabel(c.GroupBox1, "Label7", "");
  // Plain text keeps list names and addresses containing "<" from being read as rich text.
  for (QLabel* l : {c.Label9, c.Label4, c.Label6, c.Label7}) {
    l->setTextFormat(Qt::PlainText);
    props->addWidget(l);
  }
  props->addStretch();
  // The return address and sender labels start empty and hidden, below the list and server lines.
  c.Label6->hide();
  c.Label7->hide();

  c.Button1 = new QPushButton("&Add Attachment", c.Client);
  c.Button1->setObjectName("Button1");
  c.Button1->resize(114, 26);
  c.Button2 = new QPushButton("&Del Attachment", c.Client);
  c.Button2->setObjectName("Button2");
  c.Button2->resize(114, 26);

  // The sunken panel holds the splitter. PlaceControls stretches it from y=150 to the bottom of
  // the client area and never gives it a negative height.
  c.Panel1 = new QFrame(c.Client);
  c.Panel1->setObjectName("Panel1");
  c.Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* panel_layout = new QHBoxLayout(c.Panel1);
  panel_layout->setContentsMargins(1, 1, 1, 1);
  c.Splitter1 = new QSplitter(Qt::Horizontal, c.Panel1);
  c.Splitter1->setObjectName("Splitter1");
  c.Splitter1->setToolTip("Use this bar to resize the windows");
  // Neither side can be collapsed to nothing. The 5-pixel handle width is subtracted by
  // Splitter1Moved and RestoreSubscriberPane when they share out the width.
  c.Splitter1->setChildrenCollapsible(false);
  c.Splitter1->setHandleWidth(5);
  panel_layout->addWidget(c.Splitter1);

  c.ListBox1 = new QListWidget(c.Splitter1);
  c.ListBox1->setObjectName("ListBox1");
  // Single selection lets the subscriber commands work on one subscriber at a time.
  c.ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  c.ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  // Mouse tracking on both the list and its viewport sends MouseMove events without a button held.
  // The window's event filter passes them on to ListBox1MouseMove.
  c.ListBox1->setMouseTracking(true);
  c.ListBox1->viewport()->setMouseTracking(true);

  c.RichEdit1 = new QTextEdit(c.Splitter1);
  c.RichEdit1->setObjectName("RichEdit1");
  // If "Courier" is not installed, the TypeWriter hint and fixed pitch still lead font matching to
  // a monospaced font.
  QFont courier("Courier");
  courier.setStyleHint(QFont::TypeWriter);
  courier.setFixedPitch(true);
  c.RichEdit1->setFont(courier);
  c.RichEdit1->setAcceptRichText(true);
  c.RichEdit1->setTabChangesFocus(false);
  // No wrapping, with both scroll bars always shown, keeps the editor's lines as the user typed
  // them.
  c.RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
  c.RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  c.RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  // When the window grows, the editor takes all the extra width and the subscriber list keeps its
  // own. The 120/480 split holds until RestoreSubscriberPane sets the stored or measured width at
  // start-up.
  c.Splitter1->setStretchFactor(0, 0);
  c.Splitter1->setStretchFactor(1, 1);
  c.Splitter1->setSizes({120, 480});
  // Handle 1 is the visible bar between the list and the editor (Qt never shows handle 0). It gets
  // the same tooltip as the splitter.
  c.Splitter1->handle(1)->setToolTip("Use this bar to resize the windows");
}

void CreateStatusBar(QMainWindow& window, MainWindowControls& c) {
  c.StatusBar1 = window.statusBar();
  c.StatusBar1->setObjectName("StatusBar1");
  c.StatusBar1->setSizeGripEnabled(true);
  // The minimum widths are in pixels. Panel 3 is added with stretch 1, so it takes whatever width
  // the other three leave.
  const int widths[4] = {100, 100, 120, 200};
  for (int i = 0; i < 4; ++i) {
    c.StatusPanels[i] = new QLabel(c.StatusBar1);
    c.StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
    c.StatusPanels[i]->setAlignment(Qt::AlignCenter);
    c.StatusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    c.StatusPanels[i]->setMinimumWidth(widths[i]);
    // WindowContext receives this array, and TForm1 writes the date to panel 0 and the version to
    // panel 1 at start-up.
    c.StatusBar1->addWidget(c.StatusPanels[i], i == 3 ? 1 : 0);
  }
}

}  // namespace

// TForm1's constructor calls this before anything else touches the controls. The struct is
// returned by value, and only the pointers are copied.
MainWindowControls BuildMainWindowControls(QMainWindow& window) {
  MainWindowControls c;
  CreateMenus(window, c);
  CreateToolBar(window, c);
  CreateClientArea(window, c);
  CreateStatusBar(window, c);
  return c;
}

}  // namespace newsletter
