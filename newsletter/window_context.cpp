/*
 * Thin wrappers over widgets handed in at construction: the selected list and the list count come
 * from the selector combo box, the panel texts from four labels, and the title is rebuilt from the
 * selector's current text.
 */
#include "newsletter/window_context.h"

#include <QComboBox>
#include <QLabel>

namespace newsletter {

WindowContext::WindowContext(QWidget* window, QComboBox* selector, QLabel* const (&panels)[4])
    : window_(window), selector_(selector), panels_{panels[0], panels[1], panels[2], panels[3]} {}

std::string WindowContext::SelectedList() const { return selector_->currentText().toStdString(); }

int WindowContext::ListCount() const { return selector_->count(); }

// index must be 0 to 3, the size of panels_; Panel and SetPanel index the array directly.
QString WindowContext::Panel(int index) const { return panels_[index]->text(); }

void WindowContext::SetPanel(int index, const QString& text) { panels_[index]->setText(text); }

void WindowContext::ShowListCaption() {
  const std::string list = SelectedList();
  window_->setWindowTitle(list.empty() ? QString("Penwright - No Mail List Selected")
                                       : QString::fromStdString("Penwright - " + list));
}

}  // namespace newsletter
