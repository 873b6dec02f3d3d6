/*
 * A fixed-size dialog with two line edits, one for a display name and one for a mailbox, and OK
 * and Cancel buttons. LoadAddress fills the dialog's own copy of an address and shows it. OK
 * writes the edits back into that copy and ends with mrOk; Cancel ends with mrCancel and leaves
 * the copy unchanged. InstallMailAddressDialog registers EditWithDialog as the editor that
 * TmsMailAddress::Edit uses.
 */
#include "mail/qt/mail_address_dlg.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/modal.h"

namespace mail {

TMailAddressDlg::TMailAddressDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("MailAddressDlg");
  setWindowTitle("Address");
  setFixedSize(240, 124);

  // Each child gets the dialog as its parent, so Qt deletes them with it.
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::Box);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(8, 8, 224, 74);

  Label2 = new QLabel("Name", this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(16, 20, 56, 16);
  NameEdit = new QLineEdit(this);
  NameEdit->setObjectName("NameEdit");
  NameEdit->setGeometry(72, 18, 152, 21);
  NameEdit->setMaxLength(255);
  Label2->setBuddy(NameEdit);

  Label1 = new QLabel("Address", this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(16, 52, 56, 16);
  AddressEdit = new QLineEdit(this);
  AddressEdit->setObjectName("AddressEdit");
  AddressEdit->setGeometry(72, 50, 152, 21);
  AddressEdit->setMaxLength(255);
  Label1->setBuddy(AddressEdit);

  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setGeometry(76, 90, 75, 25);
  // Pressing Enter in either edit activates OK.
  OKButton->setDefault(true);
  CancelButton = new QPushButton("Cancel", this);
  CancelButton->setObjectName("CancelButton");
  CancelButton->setGeometry(157, 90, 75, 25);

  setTabOrder(NameEdit, AddressEdit);
  setTabOrder(AddressEdit, OKButton);
  setTabOrder(OKButton, CancelButton);

  connect(OKButton, &QPushButton::clicked, this, &TMailAddressDlg::OKButtonClick);
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TMailAddressDlg::LoadAddress(const TmsMailAddress& address) {
  address_.Assign(address);
  NameEdit->setText(QString::fromStdString(address_.Name()));
  AddressEdit->setText(QString::fromStdString(address_.Address()));
}

void TMailAddressDlg::OKButtonClick() {
  // The text is stored as typed, without trimming.
  address_.SetName(NameEdit->text().toStdString());
  address_.SetAddress(AddressEdit->text().toStdString());
  done(mrOk);
}

namespace {
// The caller's address changes only when the dialog ends with mrOk. Cancel, or closing the window,
// which QDialog ends with its own rejected result, returns false and leaves the address untouched.
bool EditWithDialog(TmsMailAddress& copy) {
  TMailAddressDlg dialog;
  dialog.LoadAddress(copy);
  if (ui::ExecModal(dialog) != TMailAddressDlg::mrOk) return false;
  copy.Assign(dialog.Address());
  return true;
}
}  // namespace

void InstallMailAddressDialog() { SetMailAddressEditor(EditWithDialog); }

}  // namespace mail
