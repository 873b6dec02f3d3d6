// Keeps a window's mailing-list names current while the other program (or
// this one's options dialog) creates and deletes lists: the names are read
// again when the settings store has changed, looked at every second, and
// whenever the window is activated.
//
// Use: new TListNamesWatch(window, show), where show puts the names into the
// window's control, typically through RefillListNames below. The watch lives
// as the window's child.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "settings/store_watch.h"

class QComboBox;
class QListWidget;
class QTimer;
class QWidget;

namespace settings {

class TListNamesWatch : public QObject {
  Q_OBJECT
 public:
  using ShowNames = std::function<void(const std::vector<std::string>& names)>;
  TListNamesWatch(QWidget* window, ShowNames show);

  // The timer's work: shows the names when the store has changed since the
  // last look (or a failed showing is still owed).
  void Poll();
  // Reads and shows the names now. A failure is kept quiet (a timer must not
  // raise error boxes); the next poll tries again.
  void Reload();

  static constexpr int kIntervalMs = 1000;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ShowNames show_;
  TStoreWatch store_;
  QTimer* timer_ = nullptr;
  bool owed_ = false;
};

// Sets a drop-down's items to names without counting as a change of its
// text: the text typed or chosen stays, and with it the selected list. False
// when the items were names already (nothing was touched).
bool RefillListNames(QComboBox& box, const std::vector<std::string>& names);
// Likewise for a list box: the selected name stays selected while it is
// still among the names.
bool RefillListNames(QListWidget& box, const std::vector<std::string>& names);

}  // namespace settings
