/*
 * Builds the modal about dialog: a 48-pixel icon beside the product name in a larger bold font,
 * the version caption and a short description, with a centred OK button below that accepts the
 * dialog. Every widget is created with the dialog as parent. The public label and button pointers
 * let callers reach the widgets after construction.
 */
#include "newsletter/about_box.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/version.h"
#include "ui/icons.h"

namespace newsletter {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About");
  // Customizing the hints leaves only a title bar, without the usual window buttons. OK closes the
  // dialog, and so does Escape, as for any QDialog.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);

  auto* icon = new QLabel(this);
  icon->setObjectName("ProgramIcon");
  icon->setPixmap(ui::ThemeIcon("mail-send", QStyle::SP_MessageBoxInformation).pixmap(48, 48));

  ProductName = new QLabel("Penwright", this);
  ProductName->setObjectName("ProductName");
  QFont big = ProductName->font();
  // Six points above the label's default size, and bold.
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  ProductName->setFont(big);
  Version = new QLabel(platform::kVersionCaption, this);
  Version->setObjectName("Version");
  Comments = new QLabel(
      "Newsletters for small mailing lists.\n"
      "Penwright writes and sends the newsletter;\n"
      "the Sifter answers subscribe and unsubscribe mail.",
      this);
  Comments->setObjectName("Comments");

  OKButton = new QPushButton("OK", this);
  OKButton->setObjectName("OKButton");
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->addWidget(ProductName);
  texts->addWidget(Version);
  texts->addSpacing(8);
  texts->addWidget(Comments);
  top->addLayout(texts, 1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(top);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(OKButton);
  row->addStretch();
  v->addLayout(row);
  // Fixed at the layout's preferred size, but never smaller than 320 by 180, so the user cannot
  // resize the dialog.
  setFixedSize(sizeHint().expandedTo(QSize(320, 180)));
}

}  // namespace newsletter
