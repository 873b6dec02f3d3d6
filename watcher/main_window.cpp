#include "watcher/main_window.h"

namespace watcher {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form1");
  setWindowTitle("The Sifter");
  setFixedSize(310, 229);
}

}  // namespace watcher
