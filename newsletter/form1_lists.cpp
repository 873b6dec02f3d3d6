// Settings refresh, list selection, window layout and the commands of the
// main window that only dispatch (edit menu, options, help, about, watcher).
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTextEdit>

#include "newsletter/about_box.h"
#include "newsletter/main_window.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/string_list.h"
#include "platform/text.h"
#include "settings/data_layout.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "settings/ui/list_names_watch.h"
#include "settings/ui/options_form.h"
#include "ui/modal.h"

namespace newsletter {

namespace {
namespace options = settings::options;
namespace list_values = settings::list_values;
using settings::Read;
using settings::ReadIfExists;

// The narrowest width FormResize allows. A narrower window is widened back to it, and its height
// is kept.
constexpr int kMinimumWidth = 593;
// Top of Panel1 inside Client. The panel fills the rest of the height less 2 pixels, and never
// less than zero.
constexpr int kPanelTop = 150;

QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// Reads the program options from the registry. The data folder and monitor are always replaced.
// The SMTP server and sender values are replaced only when they are stored, so an absent one keeps
// whatever was loaded last, possibly from a list. The list names are then refilled from the
// subkeys of the lists key.
void TForm1::UpdateLists() {
  settings::TRegistry reg;
  reg.OpenKey(settings::kOptionsKey, true);
  data_folder_ = Read(reg, options::kPath);
  monitor_ = Read(reg, options::kMonitor);
  if (const auto server = ReadIfExists(reg, options::kSmtpServer)) smtp_server_ = *server;
  if (const auto name = ReadIfExists(reg, options::kSenderName)) sender_name_ = platform::CutShortString(*name);
  if (const auto address = ReadIfExists(reg, options::kSenderEmail))
    sender_address_ = platform::CutShortString(*address);

  // The same registry object is reopened on the lists key, whose subkey names are the list names.
  reg.OpenKey(settings::kListsKey, true);
  settings::RefillListNames(*ComboBox2, reg.KeyNames());

  Label4->setText(smtp_server_.empty() ? "No SMTP server configured" : Q("SMTP: " + smtp_server_));
  Label6->setText(sender_address_.empty() ? "No return address configured" : Q("E-mail: " + sender_address_));
  Label7->setText(sender_name_.empty() ? "No sender name configured" : Q("Sender: " + sender_name_));
  // This counts the entries already in ListBox1. The subscribers are not reloaded here.
  SetPanel(2, QString("Subscribers: %1").arg(ListBox1->count()));
  SetPanel(3, "Idle");
}

void TForm1::ComboBox2Change() {
  const std::string list = SelectedList();
  settings::TRegistry reg;
  reg.OpenKey(settings::kListsKey, true);
  bool known = false;
  // Names are compared without regard to ASCII case. Once one matches, known stays true for the
  // rest of the loop.
  for (const std::string& name : reg.KeyNames()) known = known || platform::SameTextAscii(name, list);
  if (!known || list.empty()) {
    // A name that is no list is taken back at once; nothing else changes.
    const QSignalBlocker block(ComboBox2);
    ComboBox2->setEditText("");
    return;
  }
  reg.OpenKey(settings::ListKey(list), true);

  // The editor is cleared before the header check, so a list with no header flag or no header file
  // starts with an empty editor.
  RichEdit1->clear();
  const std::string header = datafolder::HeaderFile(data_folder_, list);
  // An absent use-header flag counts as false, and the file must exist for the header to be shown.
  if (ReadIfExists(reg, list_values::kUseHeader).value_or(false) && platform::FileExists(header)) {
    // An unreadable header must not stop the selection half-way.
    ui::Guarded(this, [&] {
      const auto lines = platform::TStringList::SplitLines(platform::ReadFileBytes(header));
      QStringList text;
      for (const std::string& line : lines) text << QString::fromStdString(line);
      RichEdit1->setPlainText(text.join('\n'));
    });
  }

  // The list's return address and sender name replace the program-wide values that UpdateLists put
  // in these fields.
  sender_address_ = platform::CutShortString(Read(reg, list_values::kReturnEmail));
  sender_name_ = platform::CutShortString(Read(reg, list_values::kSendersName));
  // An absent flag keeps the footer as the previous list had it.
  if (const auto footer = ReadIfExists(reg, list_values::kAppendUnsubscribe)) footer_flag_ = *footer;
  unsubscribe_keyword_ = Read(reg, list_values::kUnsubscribe);

  // If the subscriber file cannot be read, the list box stays empty and StoreSubscribers then
  // refuses to overwrite that file.
  LoadSubscriberFile(list);

  setWindowTitle(Q("Penwright - " + list));
  Label9->setText(Q("List: " + list));
  Label6->setText(Q("Return: " + sender_address_));
  Label7->setText(Q("Name: " + sender_name_));
  Label6->show();
  Label7->show();
  Edit1->clear();
  SetPanel(2, QString("Subscribers: -/%1").arg(ListBox1->count()));
}

void TForm1::FormResize() {
  // For example, a drag to 500 by 400 becomes 593 by 400 before the controls are placed.
  if (width() < kMinimumWidth) resize(kMinimumWidth, height());
  PlaceControls();
  // Geometry is written only while the window is shown, so resizes before it appears do not change
  // the stored position. The writes are inside ui::Guarded, as the header read is.
  if (isVisible()) {
    ui::Guarded(this, [&] {
      settings::TRegistry reg;
      reg.OpenKey(settings::kOptionsKey, true);
      settings::Write(reg, options::kTop, y());
      settings::Write(reg, options::kLeft, x());
      settings::Write(reg, options::kHeight, height());
      settings::Write(reg, options::kWidth, width());
    });
  }
}

// The controls follow the width of the area below the tool bar; the right
// edge of the subject and attachment fields keeps clear of the properties box.
void TForm1::PlaceControls() {
  // GroupBox1 sits 10 pixels from the right edge, and the widths of Edit1 and ComboBox1 end 20
  // pixels left of it. For example, with w = 600 and a box 180 wide, the box is at x = 410, and
  // Edit1 at x = 10 becomes 380 wide.
  const int w = Client->width();
  GroupBox1->move(w - GroupBox1->width() - 10, 2);
  const int left = GroupBox1->x();
  Edit1->resize(left - Edit1->x() - 20, Edit1->height());
  Button1->move(left, 116);
  Button2->move(left + Button1->width() + 12, 116);
  ComboBox1->resize(left - Edit1->x() - 20, ComboBox1->height());
  SpinEdit1->move(left - SpinEdit1->width() - 20, 22);
  Label2->setGeometry(SpinEdit1->x(), 4, 120, 18);
  Panel1->setGeometry(5, kPanelTop, w - 10, std::max(0, Client->height() - kPanelTop - 2));
}

void TForm1::Splitter1Moved() {
  // Keep the subscriber list readable and the editor usable.
  const int pos = ListBox1->width();
  // Widths of 120 or less become 121, and widths above 300 become 300. For example, 100 becomes
  // 121, 350 becomes 300, and 200 stays as it is.
  int fixed = pos <= 120 ? 121 : pos > 300 ? 300 : pos;
  if (fixed != pos) {
    // The editor gets the splitter's width less the handle and the list, never below zero.
    const int total = Splitter1->width() - Splitter1->handleWidth();
    Splitter1->setSizes({fixed, std::max(0, total - fixed)});
  }
}

void TForm1::Cut1Click() {
  if (RichEdit1->hasFocus()) RichEdit1->cut();
}

void TForm1::Copy1Click() {
  // Copy and Paste act on whichever of the subject field and the editor has focus. Cut acts only
  // on the editor.
  if (Edit1->hasFocus()) Edit1->copy();
  if (RichEdit1->hasFocus()) RichEdit1->copy();
}

void TForm1::Paste1Click() {
  if (Edit1->hasFocus()) Edit1->paste();
  if (RichEdit1->hasFocus()) RichEdit1->paste();
}

// This selects in the editor whatever control has focus.
void TForm1::SelectAll1Click() { RichEdit1->selectAll(); }

void TForm1::Options1Click() {
  // The settings and list names are read again after the dialog closes, whatever it returned.
  OptionsForm->Execute();
  UpdateLists();
}

void TForm1::RefreshSubscriberList1Click() { UpdateLists(); }

void TForm1::SaveCurrentMailListasDefault1Click() {
  settings::TRegistry reg;
  reg.OpenKey(settings::kOptionsKey, true);
  // The current selector text is stored as it is, even when it is empty.
  settings::Write(reg, options::kDefaultList, SelectedList());
}

void TForm1::UsingPenwright1Click() { platform::OpenWithShell("penwright.hlp", "", "", 1); }

void TForm1::RunSifterClick() { platform::OpenWithShell("Sifter", "", "", 1); }

void TForm1::About1Click() { ui::ExecModal(*AboutBox); }

void TForm1::Exit1Click() {
  // ExitNewsletterStep can refuse the exit. Otherwise the window is closed and the application
  // event loop ends.
  if (!ExitNewsletterStep()) return;
  close();
  QApplication::quit();
}

}  // namespace newsletter
