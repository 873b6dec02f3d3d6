/*
 * Builds the read-only help dialog at a fixed 380 by 260 size, with the text above an "Ok, thanks"
 * button centred below it that accepts the dialog. LoadFile hands the path on to LoadEditorFile,
 * which fills the same editor.
 */
#include "newsletter/help_viewer.h"

#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "newsletter/editor_document.h"

namespace newsletter {

Twhat::Twhat(QWidget* parent) : QDialog(parent) {
  setObjectName("what");
  setWindowTitle("Whats this?");
  // With CustomizeWindowHint and only WindowTitleHint, the dialog has a title bar but no close,
  // minimize or maximize buttons, so the button is the way out.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  RichEdit1 = new QTextEdit(this);
  RichEdit1->setObjectName("RichEdit1");
  RichEdit1->setReadOnly(true);
  // The vertical bar always shows and the horizontal one never does, so long help lines wrap
  // within the fixed width.
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Button1 = new QPushButton("Ok, thanks", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &Twhat::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RichEdit1);
  layout->addWidget(Button1, 0, Qt::AlignHCenter);
  setFixedSize(380, 260);
}

void Twhat::LoadFile(const std::string& path) { LoadEditorFile(*RichEdit1, path); }

}  // namespace newsletter
