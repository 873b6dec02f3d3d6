// The send run: the newsletter to every subscriber of the selected list.
#include "newsletter/main_window.h"

namespace newsletter {

void TForm1::SendNow1Click() {}
void TForm1::ErrorContinue() { setWindowTitle("Error"); }

}  // namespace newsletter
