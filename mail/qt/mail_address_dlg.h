// The small dialog that edits one mail address (display name and mailbox).
// TmsMailAddress::Edit reaches it once a program called
// InstallMailAddressDialog().
#pragma once

#include <QDialog>

#include "mail/address.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mail {

class TMailAddressDlg : public QDialog {
  Q_OBJECT

 public:
  // Modal results: OK ends the dialog with 1, Cancel with 2.
  static constexpr int mrOk = 1;
  static constexpr int mrCancel = 2;

  explicit TMailAddressDlg(QWidget* parent = nullptr);

  // Copies the address into the dialog's own and shows it in the edits.
  void LoadAddress(const TmsMailAddress& address);
  // The dialog's copy; OK has put the edits into it.
  const TmsMailAddress& Address() const { return address_; }

  QFrame* Bevel1;
  QLabel* Label2;
  QLineEdit* NameEdit;
  QLabel* Label1;
  QLineEdit* AddressEdit;
  QPushButton* OKButton;
  QPushButton* CancelButton;

 private slots:
  void OKButtonClick();

 private:
  TmsMailAddress address_;
};

// Makes TmsMailAddress::Edit show TMailAddressDlg (modally, through the
// windows' modal hook so tests can answer it).
void InstallMailAddressDialog();

}  // namespace mail
