/*
 * Builds the three modal subscriber dialogs from shared helpers: a fixed size, a frame with only
 * its title bar, labels that wrap, and a button row pushed to the right. TAddUser does not accept
 * on its own button press; AcceptClick checks the text with mail::CheckMailbox and either stores
 * the bare mailbox in address_ and accepts, or shows the reason in Label2 and stays open. The one
 * TAddUser serves both add and modify, so SetModifying and SetEntry reset its wording, complaint
 * and address before each use. TFindUser only accepts or rejects, and the caller reads Edit1.
 */
#include "newsletter/subscriber_dialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "mail/mailbox_check.h"

namespace newsletter {

namespace {

// Fixed-size dialog without frame buttons other than the title bar.
void MakeFixedDialog(QDialog& d, const char* name, const QString& caption) {
  d.setObjectName(name);
  d.setWindowTitle(caption);
  d.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  d.setModal(true);
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  // A minimum width of 80 keeps buttons with short captions such as "&No" from coming out narrower
  // than the others.
  b->setMinimumWidth(80);
  return b;
}

QLabel* MakeText(QWidget* parent, const char* name, const QString& text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  // Word wrap lets long prompts and a long refusal reason break inside the fixed-size dialog
  // instead of being cut off.
  l->setWordWrap(true);
  return l;
}

QHBoxLayout* ButtonRow(QPushButton* a, QPushButton* b) {
  auto* row = new QHBoxLayout;
  // The stretch comes first, so both buttons sit at the right edge, with a on the left and b on
  // the right.
  row->addStretch();
  row->addWidget(a);
  row->addWidget(b);
  return row;
}

}  // namespace

TAddUser::TAddUser(QWidget* parent) : QDialog(parent) {
  MakeFixedDialog(*this, "AddUser", "Add Subscriber");
  Label1 = MakeText(this, "Label1", "Enter the E-mail address of the subscriber you wish to add.");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Label2 = MakeText(this, "Label2", "");
  // Plain text, so an entry holding "<" or "&" is shown as typed and not read as rich text.
  Label2->setTextFormat(Qt::PlainText);
  Label2->hide();
  Button1 = MakeButton(this, "Button1", "&Cancel");
  Button2 = MakeButton(this, "Button2", "&Add");
  Button2->setDefault(true);
  Button2->setAutoDefault(true);
  // With Cancel not auto-default, Enter keeps going to Add even while Cancel has the focus.
  Button1->setAutoDefault(false);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  // Add goes through AcceptClick rather than straight to accept, so an address that fails the
  // check never closes the dialog.
  connect(Button2, &QPushButton::clicked, this, &TAddUser::AcceptClick);

  auto* v = new QVBoxLayout(this);
  v->addWidget(Label1);
  v->addWidget(Edit1);
  v->addWidget(Label2);
  v->addLayout(ButtonRow(Button1, Button2));
  setFixedSize(360, 180);
  Edit1->setFocus();
}

void TAddUser::SetModifying(bool modifying) {
  setWindowTitle(modifying ? "Modify Subscriber" : "Add Subscriber");
  Button2->setText(modifying ? "&Modify" : "&Add");
}

void TAddUser::SetEntry(const QString& entry) {
  Edit1->setText(entry);
  Label2->hide();
  // Address() stays empty until the next successful accept, so callers read it only after the
  // dialog returns Accepted.
  address_.clear();
}

void TAddUser::AcceptClick() {
  const mail::TCheckedMailbox check = mail::CheckMailbox(Edit1->text().toStdString());
  if (!check.Valid()) {
    // The dialog stays open: for " bob " the label reads "bob" is not an address, followed by
    // CheckMailbox's reason.
    Label2->setText("\"" + Edit1->text().trimmed() + "\" is not an address: " + QString::fromStdString(check.problem) +
                    ".");
    Label2->show();
    return;
  }
  // The mailbox CheckMailbox took out of the text, so a name and blanks typed around it are not
  // stored.
  address_ = check.address;
  Label2->hide();
  accept();
}

TDeleteUser::TDeleteUser(QWidget* parent) : QDialog(parent) {
  MakeFixedDialog(*this, "DeleteUser", "Delete Subscriber");
  Label1 = MakeText(this, "Label1",
                    "You are about to remove this subscriber from the list perminantly, are you sure?");
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Label2->setAlignment(Qt::AlignCenter);
  QFont bold = Label2->font();
  bold.setBold(true);
  Label2->setFont(bold);
  Button1 = MakeButton(this, "Button1", "&No");
  Button2 = MakeButton(this, "Button2", "&Yes");
  // "No" is the safe answer: default button, Esc, and the focus.
  Button1->setDefault(true);
  // With Yes not auto-default, tabbing to it does not make Enter confirm the deletion.
  Button2->setAutoDefault(false);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);

  auto* v = new QVBoxLayout(this);
  v->addWidget(Label1);
  v->addWidget(Label2);
  auto* row = new QHBoxLayout;
  row->addStretch();
  // This row is built by hand so that Yes sits on the left and No at the right edge.
  row->addWidget(Button2);
  row->addWidget(Button1);
  v->addLayout(row);
  setFixedSize(380, 150);
  Button1->setFocus();
}

void TDeleteUser::SetEntry(const QString& entry) {
  Label2->setText(entry);
  // The dialog is reused, so each new entry puts the focus back on No, even if it was left on Yes
  // last time.
  Button1->setFocus();
}

TFindUser::TFindUser(QWidget* parent) : QDialog(parent) {
  MakeFixedDialog(*this, "FindUser", "Find Subscriber");
  Label1 = MakeText(this, "Label1",
                    "To locate a subsciber simply enter their E-mail address in the box below and click "
                    "on 'Find'.");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Button1 = MakeButton(this, "Button1", "&Cancel");
  Button2 = MakeButton(this, "Button2", "&Find");
  Button2->setDefault(true);
  Button1->setAutoDefault(false);
  connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
  // Find accepts with no check of the text; the caller searches with Edit1's text after Accepted.
  connect(Button2, &QPushButton::clicked, this, &QDialog::accept);

  auto* v = new QVBoxLayout(this);
  v->addWidget(Label1);
  v->addWidget(Edit1);
  v->addLayout(ButtonRow(Button1, Button2));
  setFixedSize(360, 150);
  Edit1->setFocus();
}

}  // namespace newsletter
