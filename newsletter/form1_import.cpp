// "Import into selected list": addresses from a text file into members.usr.
#include <QComboBox>
#include <QListWidget>

#include "lists/subscriber_file.h"
#include "newsletter/main_window.h"
#include "newsletter/open_dialog.h"
#include "newsletter/subscriber_import.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "settings/data_layout.h"

namespace newsletter {

void TForm1::Importintoselectedlist1Click() {
  const std::string list = SelectedList();
  if (list.empty()) return;
  if (!OpenDialog1->Execute(this)) return;
  const std::string path = MembersFile(list);
  if (!unreadable_members_.empty() && path == unreadable_members_) {
    throw platform::EInOutError("The subscriber file of the list \"" + list +
                                "\" could not be read, so nothing is added to it. Make it readable and "
                                "select the list again.");
  }
  // Every line is read before anything is written: a bad line leaves the
  // list as it was rather than half imported.
  const lists::Entries addresses = ImportAddresses(platform::ReadFileBytes(OpenDialog1->FileName.toStdString()));
  platform::CreateDir(datafolder::ListFolder(data_folder_, list));  // usually there already
  lists::TSubscriberFile(path).Append(addresses);
  // Selecting the list again sorts the new entries in and drops duplicates.
  ComboBox2Change();
  SetPanel(2, QString("Subscribers: %1").arg(ListBox1->count()));
}

}  // namespace newsletter
