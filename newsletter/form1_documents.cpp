// Newsletter documents: new, close, save, save as, open previous, import,
// and the attachment list.
#include "newsletter/main_window.h"

namespace newsletter {

void TForm1::Open1Click() {}
void TForm1::Open2Click() {}
void TForm1::Save1Click() {}
void TForm1::SaveAs1Click() {}
void TForm1::Saveletter(const QString& caption) {}
void TForm1::ImportNewsletter1Click() {}
void TForm1::Close1Click() {}
void TForm1::Button1Click() {}
void TForm1::Button2Click() {}
void TForm1::ToolButton18Click() {}
void TForm1::LoadStartFile(const std::string& path) {}
bool TForm1::ExitNewsletterStep() { return true; }

}  // namespace newsletter
