/*
 * Keeps a window's list names current: a one-second timer and the window's activation both lead to
 * Reload, which reads the key names under the lists key and passes them to the window's show
 * callback. The TStoreWatch mark is taken at construction, after the window has read the names, so
 * only later commits by other connections count. RefillListNames puts names into a drop-down or
 * list box only when they differ, with the box's signals blocked.
 */
#include "settings/ui/list_names_watch.h"

#include <QComboBox>
#include <QEvent>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>
#include <QWidget>

#include "settings/registry.h"
#include "settings/schema.h"

namespace settings {

namespace {

std::vector<std::string> StoredListNames() {
  TRegistry reg;
  reg.OpenKey(kListsKey, true);
  return reg.KeyNames();
}

// Exact, case-sensitive and in order: items {a, b} against names {b, a} count as different and are
// refilled.
template <class Items>
bool SameNames(int count, Items item, const std::vector<std::string>& names) {
  if (count != static_cast<int>(names.size())) return false;
  for (int i = 0; i < count; ++i) {
    if (item(i) != QString::fromStdString(names[static_cast<size_t>(i)])) return false;
  }
  return true;
}

}  // namespace

TListNamesWatch::TListNamesWatch(QWidget* window, ShowNames show) : QObject(window), show_(std::move(show)) {
  setObjectName("ListNamesWatch");
  window->installEventFilter(this);
  timer_ = new QTimer(this);
  timer_->setInterval(kIntervalMs);
  connect(timer_, &QTimer::timeout, this, [this] { Poll(); });
  timer_->start();
  // The first Changed call only sets the mark and returns false.
  store_.Changed();  // the mark to compare with: the window has just read the names
}

void TListNamesWatch::Poll() {
  // Changed is asked before owed_ is tested, so the mark moves on even when a reload is owed; the
  // other order would skip it and reload again at the next tick.
  if (store_.Changed() || owed_) Reload();
}

void TListNamesWatch::Reload() {
  try {
    show_(StoredListNames());
    owed_ = false;
  } catch (const std::exception&) {
    owed_ = true;
  }
}

bool TListNamesWatch::eventFilter(QObject* watched, QEvent* event) {
  // Activation reloads whether or not the store changed; RefillListNames leaves an unchanged box
  // untouched.
  if (event->type() == QEvent::WindowActivate) Reload();
  return QObject::eventFilter(watched, event);
}

bool RefillListNames(QComboBox& box, const std::vector<std::string>& names) {
  if (SameNames(box.count(), [&](int i) { return box.itemText(i); }, names)) return false;
  // The program reacts to a change of the text by loading a list; new items
  // under the same text are no such change.
  const QSignalBlocker block(&box);
  // The text is put back even when that name is no longer among the items.
  const QString text = box.currentText();
  box.clear();
  for (const std::string& name : names) box.addItem(QString::fromStdString(name));
  box.setEditText(text);
  return true;
}

bool RefillListNames(QListWidget& box, const std::vector<std::string>& names) {
  if (SameNames(box.count(), [&](int i) { return box.item(i)->text(); }, names)) return false;
  const QSignalBlocker block(&box);
  const QListWidgetItem* current = box.currentItem();
  // A current item that is not selected is not kept, and neither is an empty name.
  const QString selected = current && current->isSelected() ? current->text() : QString();
  box.clear();
  for (const std::string& name : names) {
    auto* item = new QListWidgetItem(QString::fromStdString(name), &box);
    // With duplicate names, the last match becomes current.
    if (!selected.isEmpty() && item->text() == selected) box.setCurrentItem(item);
  }
  return true;
}

}  // namespace settings
