// Building the options dialog's controls.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "settings/ui/options_form.h"
#include "ui/icons.h"

namespace settings {

namespace {

// Makes a line edit owned by parent and gives it an object name, so it can be looked up by name
// later; a tooltip is set only when a hint is passed, so Edit10, made without one, shows none.
QLineEdit* MakeEdit(QWidget* parent, const char* name, const QString& hint = {}) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(name);
  if (!hint.isEmpty()) e->setToolTip(hint);
  return e;
}

// Same pattern for a check box; an ampersand in the caption marks its accelerator, so "Start
// Sifter in the S&ystem Tray" toggles on Alt+Y.
QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(name);
  if (!hint.isEmpty()) c->setToolTip(hint);
  return c;
}

// A label with its accelerator pointing at the field.
void AddRow(QFormLayout* form, const QString& caption, QWidget* field) {
  // The label is made without a parent and is reparented when the form adds it; the buddy makes
  // the caption's accelerator focus the field, so "&Username:" sends Alt+U to Edit2.
  auto* label = new QLabel(caption);
  label->setBuddy(field);
  form->addRow(label, field);
}

// Constructing the layout with box installs it as that group's layout. Labels sit right-aligned
// against their fields, and every field that is not fixed-size widens to the group's full width.
QFormLayout* MakeForm(QGroupBox* box) {
  auto* form = new QFormLayout(box);
  form->setContentsMargins(8, 6, 8, 6);
  form->setVerticalSpacing(4);
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  return form;
}

// The reply texts carry their own line breaks, so wrapping is off and each line shows exactly as
// it will be sent. Both scroll bars always show, so the text area does not change size as the text
// grows.
QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, const QString& text) {
  auto* m = new QPlainTextEdit(parent);
  m->setObjectName(name);
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m->setPlainText(text);
  // Room for a few lines; the rest scrolls.
  m->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  // With an ignored size policy the memo's size hint plays no part in the layout; this floor keeps
  // it from shrinking to nothing when the grid hands out space.
  m->setMinimumSize(200, 96);
  return m;
}

}  // namespace

// The adjacent literals join into one string whose line breaks are written out, which suits the
// non-wrapping memo it fills (memo1).
QString TOptionsForm::DefaultSubscribeReply() {
  return "Your subscription request has been received and your E-\n"
         "mail  address has been added to our list.  We do not \n"
         "believe in spamming and as such you can rest assured \n"
         "that your E-mail  address will not be given or sold to a third \n"
         "party.\n"
         "\n"
         "To start your own newsletter get Penwright from \n"
         "https://penwright.example.org/";
}

// Same form as the subscribe reply; this text fills memo2.
QString TOptionsForm::DefaultUnsubscribeReply() {
  return "Your request to unsubscribe from our list has been received \n"
         "and you have been deleted.\n"
         "\n"
         "To start your own newsletter get Penwright from \n"
         "https://penwright.example.org/";
}

// The Create* calls run before the layout is built, because the layout uses the toolbar and group
// pointers they set.
TOptionsForm::TOptionsForm(QWidget* parent) : QDialog(parent) {
  setObjectName("OptionsForm");
  setWindowTitle("Penwright & Sifter Options");
  // CustomizeWindowHint turns off the default decorations, so only the listed ones show: title,
  // system menu, minimize and close. There is no maximize button, which suits the fixed size set
  // below.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // A modal dialog blocks input to the application's other windows while it is shown, even when it
  // is opened with show().
  setModal(true);

  CreateToolBar();
  CreateServerGroup();
  CreateSubscriptionGroup();
  CreateReplyGroup();
  CreateSafetyGroup();
  CreateSendingGroup();

  // Passing this installs the layout on the dialog. The zero top margin lets the toolbar sit flush
  // with the top edge.
  auto* top = new QVBoxLayout(this);
  top->setContentsMargins(6, 0, 6, 6);
  top->setSpacing(4);
  top->addWidget(ToolBar1);
  auto* upper = new QHBoxLayout;
  // The list's own groups share the column under its subscription details,
  // which the server details are taller than: the dialog stays low enough
  // for a small screen.
  auto* list_column = new QVBoxLayout;
  // Stretch 1 sends the column's spare height to the subscription group. GroupBox4 and GroupBox5
  // keep their hinted height.
  list_column->addWidget(GroupBox2, 1);
  list_column->addWidget(GroupBox4);
  list_column->addWidget(GroupBox5);
  // Both columns have stretch 1, so spare width is split evenly between the server details and the
  // list's column.
  upper->addWidget(GroupBox1, 1);
  upper->addLayout(list_column, 1);
  top->addLayout(upper);
  // Only the reply group has a stretch in the top layout, so all spare height in the dialog goes
  // to it and its memos.
  top->addWidget(GroupBox3, 1);
  // The dialog's own size, grown where the desktop's font needs more room.
  setFixedSize(sizeHint().expandedTo(QSize(623, 417)));

  // These calls come after every Create* call, so every widget they work with already exists.
  ConnectHandlers();
  InstallHelpTriggers();
  // Focus starts on the e-mail address, the first row of the server details.
  Edit9->setFocus();
}

// Text sits under each 18-pixel icon. The lambda adds one action and then a separator, so the six
// buttons get six separators, the last one trailing after Ask.
void TOptionsForm::CreateToolBar() {
  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  ToolBar1->setIconSize(QSize(18, 18));
  auto button = [&](const char* name, const QString& caption, const char* theme, QStyle::StandardPixmap fallback,
                    const QString& hint) {
    QAction* a = ToolBar1->addAction(ui::ThemeIcon(theme, fallback), caption);
    a->setObjectName(name);
    a->setToolTip(hint);
    ToolBar1->addSeparator();
    return a;
  };
  // The call order fixes the left-to-right order of the buttons; each QAction is kept in a member.
  button5 = button("button5", "New", "document-new", QStyle::SP_FileIcon, "Create a New Mailing List");
  button2 = button("button2", "Save", "document-save", QStyle::SP_DialogSaveButton, "Save Selected List");
  button1 = button("button1", "Delete", "edit-delete", QStyle::SP_TrashIcon, "Delete the Current List");
  Button3 = button("Button3", "Close", "window-close", QStyle::SP_DialogCloseButton, "Close the Options Window");
  button4 = button("button4", "Help", "help-contents", QStyle::SP_DialogHelpButton, "Display Help File");
  ToolButton6 = button("ToolButton6", "Ask", "help-faq", QStyle::SP_MessageBoxQuestion, "Ask about a field");
}

// Every control is parented to GroupBox1. The order of the addRow calls further down, not the
// order of creation, fixes the order of the rows on screen.
void TOptionsForm::CreateServerGroup() {
  GroupBox1 = new QGroupBox(" Server Details ", this);
  GroupBox1->setObjectName("GroupBox1");
  QFormLayout* form = MakeForm(GroupBox1);
  Edit9 = MakeEdit(GroupBox1, "Edit9", "E-mail address to monitor");
  Edit1 = MakeEdit(GroupBox1, "Edit1", "Incoming mail server, as host or host:port");
  Edit2 = MakeEdit(GroupBox1, "Edit2", "Incoming mail server username");
  Edit3 = MakeEdit(GroupBox1, "Edit3", "Incoming mail server password");
  // Passwords never show on screen, not even while being typed.
  Edit3->setEchoMode(QLineEdit::Password);
  Edit6 = MakeEdit(GroupBox1, "Edit6", "Outbound mail server, as host or host:port");
  Edit10 = MakeEdit(GroupBox1, "Edit10");
  SpinEdit1 = new QSpinBox(GroupBox1);
  SpinEdit1->setObjectName("SpinEdit1");
  // The range is set before the value, so kDefaultTimeout is checked against 0 to 9999; QSpinBox
  // would clamp any value outside that range.
  SpinEdit1->setRange(0, 9999);  // four digits
  SpinEdit1->setValue(kDefaultTimeout);
  CheckBox5 = MakeCheck(GroupBox1, "CheckBox5", "Start Sifter in the S&ystem Tray");
  CheckBox8 = MakeCheck(GroupBox1, "CheckBox8", "Send in groups of 5");
  // Both security boxes get the same three items in the same order. ShowSecurity selects an item
  // by its text, so these strings must match what SecurityText returns.
  auto security = [&](const char* name, const QString& hint) {
    auto* box = new QComboBox(GroupBox1);
    box->setObjectName(name);
    box->addItems({"None", "STARTTLS", "SSL/TLS"});
    box->setToolTip(hint);
    return box;
  };
  auto test = [&](const char* name, const QString& hint) {
    auto* b = new QPushButton("Test", GroupBox1);
    b->setObjectName(name);
    b->setToolTip(hint);
    return b;
  };
  Pop3Security = security("Pop3Security", "How the connection to the incoming mail server is protected");
  // Pop3SecurityChange shows this note only while Pop3Security reads None.
  Pop3PlainNote = new QLabel("The password travels unencrypted.", GroupBox1);
  Pop3PlainNote->setObjectName("Pop3PlainNote");
  Pop3Test = test("Pop3Test", "Connect to the incoming mail server and log in");
  SmtpSecurity = security("SmtpSecurity", "How the connection to the outbound mail server is protected");
  SmtpUsername = MakeEdit(GroupBox1, "SmtpUsername", "Outbound mail server username; none when empty");
  SmtpPassword = MakeEdit(GroupBox1, "SmtpPassword", "Outbound mail server password");
  SmtpPassword->setEchoMode(QLineEdit::Password);
  SmtpTest = test("SmtpTest", "Connect to the outbound mail server and log in");
  PasswordPlace = new QLabel(GroupBox1);
  PasswordPlace->setObjectName("PasswordPlace");
  PasswordPlace->setWordWrap(true);
  TestStatus = new QLabel(GroupBox1);
  TestStatus->setObjectName("TestStatus");
  TestStatus->setWordWrap(true);
  // The text can be selected so a message or fingerprint can be copied out.
  TestStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The dialog has a fixed size: room for a failure with its fingerprint,
  // and for the trust button, is kept from the start.
  TestStatus->setMinimumHeight(TestStatus->fontMetrics().lineSpacing() * 4);
  // Top alignment starts a short message at the top of the reserved lines instead of centring it.
  TestStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  TrustButton = new QPushButton("Show && Trust Certificate...", GroupBox1);
  TrustButton->setObjectName("TrustButton");
  // Retaining the size when hidden keeps the button's slot in the layout. RunTest can then show
  // the button in the fixed-size dialog without the other rows moving.
  QSizePolicy keep = TrustButton->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  TrustButton->setSizePolicy(keep);
  TrustButton->setVisible(false);

  // The field takes stretch 1 and the widget beside it keeps its natural width, so Edit1 widens
  // while its Test button stays the same size.
  auto with = [](QWidget* field, QWidget* beside) {
    auto* row = new QHBoxLayout;
    row->addWidget(field, 1);
    row->addWidget(beside);
    return row;
  };
  // Works like AddRow for a row that is a layout. The buddy is the field itself, so "&POP3
  // Server:" focuses Edit1 rather than the Test button.
  auto labelled = [&](const QString& caption, QWidget* buddy, QLayout* row) {
    auto* label = new QLabel(caption);
    label->setBuddy(buddy);
    form->addRow(label, row);
  };

  AddRow(form, "&E-mail Addr:", Edit9);
  labelled("&POP3 Server:", Edit1, with(Edit1, Pop3Test));
  labelled("Securit&y:", Pop3Security, with(Pop3Security, Pop3PlainNote));
  AddRow(form, "&Username:", Edit2);
  AddRow(form, "&Password:", Edit3);
  labelled("SM&TP Server:", Edit6, with(Edit6, SmtpTest));
  AddRow(form, "Security:", SmtpSecurity);
  AddRow(form, "SMTP User:", SmtpUsername);
  AddRow(form, "SMTP Password:", SmtpPassword);
  // A single widget passed to addRow spans both the label and field columns.
  form->addRow(PasswordPlace);
  // The two short number fields share a row.
  auto* numbers = new QHBoxLayout;
  // Capping the interval field at 60 pixels leaves room in the same row for the timeout label and
  // spin box.
  Edit10->setMaximumWidth(60);
  numbers->addWidget(Edit10);
  numbers->addSpacing(8);
  auto* timeout_label = new QLabel("POP&3 Timeout:");
  timeout_label->setBuddy(SpinEdit1);
  numbers->addWidget(timeout_label);
  numbers->addWidget(SpinEdit1);
  numbers->addStretch();
  // The row's left label belongs to Edit10; the timeout label sits inline, next to its spin box.
  auto* interval_label = new QLabel("&Interval (min):");
  interval_label->setBuddy(Edit10);
  form->addRow(interval_label, numbers);
  form->addRow(CheckBox5);
  form->addRow(CheckBox8);
  form->addRow(TestStatus);
  form->addRow(TrustButton);
}

void TOptionsForm::CreateSubscriptionGroup() {
  GroupBox2 = new QGroupBox(" Subscription ", this);
  GroupBox2->setObjectName("GroupBox2");
  QFormLayout* form = MakeForm(GroupBox2);
  ComboBox1 = new QComboBox(GroupBox2);
  ComboBox1->setObjectName("ComboBox1");
  // Because of NoInsert, pressing Enter on a typed name leaves the item list unchanged; the name
  // stays only in the edit line.
  ComboBox1->setEditable(true);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  ComboBox1->setToolTip("Penwright supports multiple mail lists");
  Edit4 = MakeEdit(GroupBox2, "Edit4", "Text used to subscribe");
  Edit5 = MakeEdit(GroupBox2, "Edit5", "Text users send to unsubscibe");
  Edit7 = MakeEdit(GroupBox2, "Edit7", "This should be your E-mail address");
  Edit8 = MakeEdit(GroupBox2, "Edit8", "Put your naem here");
  AddRow(form, "Mailing &List:", ComboBox1);
  AddRow(form, "Su&bscribe Text:", Edit4);
  AddRow(form, "Un-Subscr&ibe Text:", Edit5);
  AddRow(form, "&Return E-mail:", Edit7);
  AddRow(form, "Senders Na&me:", Edit8);
}

void TOptionsForm::CreateReplyGroup() {
  GroupBox3 = new QGroupBox(" Auto Reply, Header && Signature ", this);
  GroupBox3->setObjectName("GroupBox3");
  CheckBox1 = MakeCheck(GroupBox3, "CheckBox1", "Send Auto Reply when subscribing",
                        "Send an auto-reply when new subscriber added");
  memo1 = MakeMemo(GroupBox3, "memo1", DefaultSubscribeReply());
  CheckBox2 = MakeCheck(GroupBox3, "CheckBox2", "Send Auto Reply when Unsubscribing",
                        "Auto reply to send when users remove themselves");
  memo2 = MakeMemo(GroupBox3, "memo2", DefaultUnsubscribeReply());
  CheckBox6 = MakeCheck(GroupBox3, "CheckBox6", "Use Header in Newsletters for this list");
  // Both edit buttons start disabled, while their check boxes start unchecked.
  Button6 = new QPushButton("Edit Header", GroupBox3);
  Button6->setObjectName("Button6");
  Button6->setEnabled(false);
  CheckBox7 = MakeCheck(GroupBox3, "CheckBox7", "Add Signature in Newsletters for this list");
  Button8 = new QPushButton("Edit Signature", GroupBox3);
  Button8->setObjectName("Button8");
  Button8->setEnabled(false);
  CheckBox4 = MakeCheck(GroupBox3, "CheckBox4", "Add Unsubscribe text to outbound Newsletter",
                        "Auto append Unsubscribe text to newsletter");
  CheckBox3 = MakeCheck(GroupBox3, "CheckBox3", "Delete Mail (Delete subscription mail. Reccommended)");
  // Of the reply group's check boxes, this is the only one checked at creation.
  CheckBox3->setChecked(true);

  // The two reply texts side by side, the header, signature and mail flags
  // below them.
  auto* grid = new QGridLayout(GroupBox3);
  grid->setContentsMargins(8, 6, 8, 6);
  grid->setVerticalSpacing(3);
  grid->setHorizontalSpacing(12);
  // Row 0 holds the two auto-reply boxes and row 1 their memos, so each memo sits under its own
  // check box. Rows 2 and 3 hold the header, signature and mail flags.
  grid->addWidget(CheckBox1, 0, 0);
  grid->addWidget(CheckBox2, 0, 1);
  grid->addWidget(memo1, 1, 0);
  grid->addWidget(memo2, 1, 1);
  // The stretch pushes each edit button to the right edge of its column, away from its check box.
  auto with_button = [](QCheckBox* box, QPushButton* button) {
    auto* row = new QHBoxLayout;
    row->addWidget(box);
    row->addStretch();
    row->addWidget(button);
    return row;
  };
  grid->addLayout(with_button(CheckBox6, Button6), 2, 0);
  grid->addLayout(with_button(CheckBox7, Button8), 2, 1);
  grid->addWidget(CheckBox4, 3, 0);
  grid->addWidget(CheckBox3, 3, 1);
  // Equal column stretch keeps the two memos the same width, and row 1's stretch gives them all
  // the group's spare height.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(1, 1);
}

}  // namespace settings
