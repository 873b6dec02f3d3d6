// The request watcher's main window.
#pragma once

#include <QMainWindow>

namespace watcher {

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
};

}  // namespace watcher
