/*
 * Builds the fixed-size dialog that lists saved newsletter descriptions. SetDescriptions fills the
 * list, and the user picks one by selecting it and pressing Open or by double-clicking it. Chosen
 * reads the pick after the dialog returns.
 */
#include "newsletter/open_previous_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace newsletter {

TForm3::TForm3(QWidget* parent) : QDialog(parent) {
  setObjectName("Form3");
  setWindowTitle("Open");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* text = new QLabel("Select a previously saved newsletter from the list below.", this);
  text->setObjectName("Label1");
  text->setWordWrap(true);
  auto* label = new QLabel("&Newsletters:", this);
  ListBox1 = new QListWidget(this);
  ListBox1->setObjectName("ListBox1");
  label->setBuddy(ListBox1);
  Button1 = new QPushButton("&Cancel", this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("&Open", this);
  Button2->setObjectName("Button2");
  Button2->setDefault(true);
  Button2->setEnabled(false);
  connect(Button1, &QPushButton::clicked, this, &TForm3::reject);
  connect(Button2, &QPushButton::clicked, this, &TForm3::accept);
  // "&Open" is usable only while an entry is chosen, so it never opens nothing.
  connect(ListBox1, &QListWidget::currentRowChanged, this,
          [this](int row) { Button2->setEnabled(row >= 0); });
  // A double-click accepts at once; the clicked item is then the current one, so Chosen returns
  // it.
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { accept(); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(label);
  layout->addWidget(ListBox1);
  layout->addLayout(buttons);
  setFixedSize(340, 300);
}

void TForm3::SetDescriptions(const std::vector<std::string>& descriptions) {
  ListBox1->clear();
  for (const auto& d : descriptions) ListBox1->addItem(QString::fromStdString(d));
  // No row is current after a refill, so a choice among the previous entries cannot be opened.
  ListBox1->setCurrentRow(-1);
  Button2->setEnabled(false);
}

std::string TForm3::Chosen() const {
  QListWidgetItem* item = ListBox1->currentItem();
  // The current item is returned only while it is also selected; otherwise the result is empty.
  return item && item->isSelected() ? item->text().toStdString() : std::string();
}

}  // namespace newsletter
