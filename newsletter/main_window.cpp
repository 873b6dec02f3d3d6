#include "newsletter/main_window.h"

namespace newsletter {

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form1");
  setWindowTitle("Penwright - No Mail List Selected");
  resize(622, 451);
}

}  // namespace newsletter
