/*
 * Builds the fixed-size Save dialog that asks for a newsletter's description, and keeps it open
 * until the text passes DescriptionProblem. Save runs the overridden accept, while Cancel and Esc
 * run reject. A refused name is explained in Label2, which stays hidden until then. Description
 * hands back the trimmed text once the dialog has closed.
 */
#include "newsletter/name_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "newsletter/newsletter_store.h"
#include "platform/text.h"

namespace newsletter {

TForm2::TForm2(QWidget* parent) : QDialog(parent) {
  setObjectName("Form2");
  setWindowTitle("Save");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* text = new QLabel("Give your newsletter a descriptive name. ", this);
  text->setObjectName("Label1");
  text->setWordWrap(true);
  auto* label = new QLabel("&Description:", this);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  // The buddy lets the mnemonic in "&Description:" move focus straight into Edit1.
  label->setBuddy(Edit1);
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Label2->setWordWrap(true);
  Label2->hide();
  Button1 = new QPushButton("&Save", this);
  Button1->setObjectName("Button1");
  // As the default button, Save is pressed by Enter in Edit1, so that path also goes through the
  // check in accept.
  Button1->setDefault(true);
  Button2 = new QPushButton("&Cancel", this);
  Button2->setObjectName("Button2");
  connect(Button1, &QPushButton::clicked, this, &TForm2::accept);
  connect(Button2, &QPushButton::clicked, this, &TForm2::reject);  // Esc rejects too

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(label);
  layout->addWidget(Edit1);
  layout->addWidget(Label2);
  layout->addLayout(buttons);
  setFixedSize(360, 170);
}

std::string TForm2::Description() const { return platform::TrimBlanks(Edit1->text().toStdString()); }

void TForm2::accept() {
  // The description names files: refuse what cannot be one, and say why,
  // rather than failing later with the text unsaved.
  std::string problem = DescriptionProblem(Edit1->text().toStdString());
  // An empty problem string means the name is accepted; otherwise the dialog stays open with the
  // reason shown and focus back in the field.
  if (!problem.empty()) {
    Label2->setText(QString::fromStdString(problem));
    Label2->show();
    Edit1->setFocus();
    return;
  }
  // Hidden again so that a reason from an earlier refused attempt does not remain when the dialog
  // is reused.
  Label2->hide();
  QDialog::accept();
}

}  // namespace newsletter
