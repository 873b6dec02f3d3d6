// "Import into selected list": addresses from a text file into members.usr.
#include "newsletter/main_window.h"

namespace newsletter {

void TForm1::Importintoselectedlist1Click() {}

}  // namespace newsletter
