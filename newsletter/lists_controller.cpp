/*
 * Selects a mailing list and refreshes the program settings for the main window, with the work
 * split between collaborators. Settings live in the WindowContext's WindowSettings, the subscriber
 * list is handled by SubscribersController, and the header and subject by DocumentsController. All
 * three are held by reference, so they must outlive this controller.
 */
#include "newsletter/lists_controller.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QWidget>

#include "newsletter/documents_controller.h"
#include "newsletter/subscribers_controller.h"
#include "newsletter/window_context.h"
#include "platform/files.h"
#include "platform/text.h"
#include "settings/data_layout.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "settings/ui/list_names_watch.h"

namespace newsletter {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

ListsController::ListsController(WindowContext& context, const Controls& controls,
                                 SubscribersController& subscribers, DocumentsController& documents)
    : context_(context), c_(controls), subscribers_(subscribers), documents_(documents) {}

void ListsController::SetSelectorText(const std::string& text) {
  // The blocker keeps this programmatic text change from raising the combo box's signals.
  const QSignalBlocker block(c_.ComboBox2);
  c_.ComboBox2->setEditText(Q(text));
}

void ListsController::UpdateLists() {
  WindowSettings& s = context_.settings;
  // ReadProgramOptions fills s before the labels below read it, so the labels show the values just
  // read.
  ReadProgramOptions(s);
  settings::RefillListNames(*c_.ComboBox2, ListNames());

  c_.Label4->setText(s.smtp_server.empty() ? "No SMTP server configured" : Q("SMTP: " + s.smtp_server));
  c_.Label6->setText(s.sender_address.empty() ? "No return address configured"
                                              : Q("E-mail: " + s.sender_address));
  c_.Label7->setText(s.sender_name.empty() ? "No sender name configured" : Q("Sender: " + s.sender_name));
  subscribers_.ShowCount();
  context_.SetPanel(3, "Idle");
}

void ListsController::ComboBox2Change() {
  const std::string list = context_.SelectedList();
  // An empty or unknown name is put back to an empty text. The settings, editor, subscribers and
  // labels keep what the previous list left.
  if (!FindList(list)) {
    // A name that is no list is taken back at once; nothing else changes.
    SetSelectorText("");
    return;
  }
  WindowSettings& s = context_.settings;
  // ReadListValues fills the list's values into s and returns its use-header flag.
  const bool use_header = ReadListValues(list, s);
  const std::string header = datafolder::HeaderFile(s.data_folder, list);
  // An empty path is passed when the flag is off or the header file is missing.
  documents_.ShowListHeader(use_header && platform::FileExists(header) ? header : "");

  subscribers_.Load(list);

  context_.ShowListCaption();
  c_.Label9->setText(Q("List: " + list));
  c_.Label6->setText(Q("Return: " + s.sender_address));
  c_.Label7->setText(Q("Name: " + s.sender_name));
  c_.Label6->show();
  c_.Label7->show();
  documents_.ClearSubject();
  // The "-" shows that no subscriber is selected yet in the newly loaded list.
  context_.SetPanel(2, QString("Subscribers: -/%1").arg(subscribers_.Count()));
}

void ListsController::ComboBox2Select(const std::string& picked) {
  // Picking another list changed the text and selected it already.
  if (platform::SameTextAscii(picked, subscribers_.ShownList())) subscribers_.Reload();
}

void ListsController::RefreshSubscriberList1Click() {
  // The reload comes first so that the count shown by UpdateLists is of the entries just read.
  subscribers_.Reload();
  UpdateLists();
}

void ListsController::SaveCurrentMailListasDefault1Click() {
  settings::TRegistry reg;
  reg.OpenKey(settings::kOptionsKey, true);
  settings::Write(reg, settings::options::kDefaultList, context_.SelectedList());
}

}  // namespace newsletter
