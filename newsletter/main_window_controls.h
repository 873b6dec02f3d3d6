// The controls of the newsletter program's main window: menus, tool bar,
// the fields above the subscriber list and editor, and the status bar. Each
// carries its member's name as objectName, which is how tests find them.
#pragma once

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QPushButton;
class QSpinBox;
class QSplitter;
class QStatusBar;
class QTextEdit;
class QToolBar;
class QWidget;

namespace newsletter {

struct MainWindowControls {
  QToolBar* ToolBar1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QLabel* StatusPanels[4] = {};  // "StatusPanel0" .. "StatusPanel3"
  QWidget* Client = nullptr;     // the area below the tool bar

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
  QAction* SendTest1 = nullptr;  // the newsletter to the list's return address only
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
};

// Creates every control on the window, with its captions, hints, shortcuts
// and initial states, and answers them. Places nothing that depends on the
// window's size (the window does that as it resizes).
MainWindowControls BuildMainWindowControls(QMainWindow& window);

}  // namespace newsletter
