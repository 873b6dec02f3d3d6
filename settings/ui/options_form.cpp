// What the options dialog does: load, list load, New, Save, Delete, Close,
// Help and the header and signature editors.
#include "settings/ui/options_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <vector>

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/string_list.h"
#include "platform/text.h"
#include "settings/data_layout.h"
#include "settings/registry.h"
#include "settings/schema.h"
#include "ui/modal.h"
#include "ui/open_document.h"
#include "settings/passwords.h"

namespace settings {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// A reply text as the lines of a text file (every line ended by CR LF).
std::string MemoFileText(const QPlainTextEdit& memo) {
  platform::TStringList lines;
  lines.SetText(S(memo.toPlainText()));
  return lines.Text();
}

QString FileLines(const std::string& path) {
  platform::TStringList lines;
  lines.SetText(platform::ReadFileBytes(path));  // resolves the name as the file system spells it
  QStringList out;
  for (const std::string& line : lines.Items()) out << Q(line);
  return out.join('\n');
}

}  // namespace

std::string TOptionsForm::ListName() const { return S(ComboBox1->currentText()); }

void TOptionsForm::ConnectHandlers() {
  auto guard = [this](void (TOptionsForm::*handler)()) {
    return [this, handler] { ui::Guarded(this, [&] { (this->*handler)(); }); };
  };
  connect(button5, &QAction::triggered, this, guard(&TOptionsForm::button5Click));
  connect(button2, &QAction::triggered, this, guard(&TOptionsForm::button2Click));
  connect(button1, &QAction::triggered, this, guard(&TOptionsForm::button1Click));
  connect(Button3, &QAction::triggered, this, guard(&TOptionsForm::Button3Click));
  connect(button4, &QAction::triggered, this, guard(&TOptionsForm::button4Click));
  connect(ToolButton6, &QAction::triggered, this, guard(&TOptionsForm::ToolButton6Click));
  connect(Button6, &QPushButton::clicked, this, guard(&TOptionsForm::Button6Click));
  connect(Button8, &QPushButton::clicked, this, guard(&TOptionsForm::Button8Click));
  connect(CheckBox6, &QCheckBox::toggled, this, [this] { CheckBox6Click(); });
  connect(CheckBox7, &QCheckBox::toggled, this, [this] { CheckBox7Click(); });
  connect(ComboBox1, &QComboBox::editTextChanged, this, guard(&TOptionsForm::ComboBox1Change));
  connect(Pop3Test, &QPushButton::clicked, this, guard(&TOptionsForm::Pop3TestClick));
  connect(SmtpTest, &QPushButton::clicked, this, guard(&TOptionsForm::SmtpTestClick));
  connect(TrustButton, &QPushButton::clicked, this, guard(&TOptionsForm::TrustButtonClick));
  connect(Pop3Security, &QComboBox::currentIndexChanged, this, [this] { Pop3SecurityChange(); });
}

bool TOptionsForm::Load() { return ui::Guarded(this, [&] { FormCreate(); }); }

int TOptionsForm::Execute() {
  OptionsCaller = "Yes";
  Reload();
  const int result = ui::ExecModal(*this);
  if (OnClosed) OnClosed(*this);
  return result;
}

void TOptionsForm::Reload() {
  ui::Guarded(this, [&] { FormCreate(); });
  // An empty field would read the Lists key itself as a list.
  if (!ListName().empty()) ui::Guarded(this, [&] { ComboBox1Change(); });
}

TEditedOptions TOptionsForm::EditedOptions() const {
  TEditedOptions edited;
  edited.monitor = S(Edit9->text());
  edited.pop3_server = S(Edit1->text());
  edited.pop3_username = S(Edit2->text());
  edited.pop3_password = S(Edit3->text());
  edited.smtp_server = S(Edit6->text());
  edited.pop3_security = S(Pop3Security->currentText());
  edited.smtp_security = S(SmtpSecurity->currentText());
  edited.smtp_username = S(SmtpUsername->text());
  edited.smtp_password = S(SmtpPassword->text());
  edited.pop3_timeout = SpinEdit1->value();
  edited.interval = S(Edit10->text());
  edited.grouped = CheckBox8->isChecked();
  edited.systray = CheckBox5->isChecked();
  return edited;
}

TListSettings TOptionsForm::EditedList() const {
  TListSettings edited;
  edited.name = ListName();
  edited.subscribe = S(Edit4->text());
  edited.unsubscribe = S(Edit5->text());
  edited.return_email = S(Edit7->text());
  edited.senders_name = S(Edit8->text());
  edited.reply_subscribe = CheckBox1->isChecked();
  edited.reply_unsubscribe = CheckBox2->isChecked();
  edited.append_unsubscribe = CheckBox4->isChecked();
  edited.delete_mail = CheckBox3->isChecked();
  edited.use_header = CheckBox6->isChecked();
  edited.use_signature = CheckBox7->isChecked();
  edited.safety = EditedSafety();
  edited.pacing = EditedPacing();
  return edited;
}

void TOptionsForm::FormCreate() {
  // Until everything is read, Save writes every value as shown.
  options_shown_.Clear();
  TRegistry reg;
  reg.OpenKey(kOptionsKey, true);
  data_folder_ = Read(reg, options::kPath);
  Edit9->setText(Q(Read(reg, options::kMonitor)));
  Edit1->setText(Q(Read(reg, options::kPop3Server)));
  Edit2->setText(Q(Read(reg, options::kPop3Username)));
  // A keyring that fails leaves the field empty and says why; Save then
  // writes nothing over the password that was not shown.
  std::string keyring_failure;
  auto password = [&](TText value) {
    try {
      return Q(ReadPassword(reg, value));
    } catch (const platform::Exception& e) {
      keyring_failure = e.Message();
      return QString();
    }
  };
  Edit3->setText(password(options::kPop3Password));
  Edit6->setText(Q(Read(reg, options::kSmtpServer)));
  ShowSecurity(*Pop3Security, Read(reg, options::kPop3Security));
  ShowSecurity(*SmtpSecurity, Read(reg, options::kSmtpSecurity));
  SmtpUsername->setText(Q(Read(reg, options::kSmtpUsername)));
  SmtpPassword->setText(password(options::kSmtpPassword));
  PasswordPlace->setText(Q(keyring_failure.empty() ? PasswordPlaceText(WherePasswordsLive()) : keyring_failure));
  Edit10->setText(Q(Read(reg, options::kInterval.AsText())));

  // A stored value that cannot be used is reported, but must not keep the
  // values after it (the lists above all) from loading.
  // Read again when the dialog opens: what an absent value shows must not
  // be what an earlier reading or an unsaved edit left.
  SpinEdit1->setValue(kDefaultTimeout);
  CheckBox5->setChecked(false);
  CheckBox8->setChecked(false);
  std::vector<std::string> problems;
  std::vector<const char*> unshown;  // stored, but not what the dialog shows
  if (const auto text = ReadIfExists(reg, options::kPop3Timeout.AsText())) {
    try {
      SpinEdit1->setValue(platform::StrToInt(*text));
    } catch (const platform::EConvertError&) {
      problems.push_back("The stored POP3 time-out '" + *text + "' is not a whole number; the dialog shows " +
                         std::to_string(SpinEdit1->value()) + " instead.");
      unshown.push_back(options::kPop3Timeout.name);
    }
  }
  try {
    if (const auto systray = ReadIfExists(reg, options::kSystray)) CheckBox5->setChecked(*systray);
  } catch (const std::exception& e) {
    problems.push_back(e.what());
    unshown.push_back(options::kSystray.name);
  }
  // Save writes "Grouped" from this box, so it must show the stored flag:
  // left unchecked, every save would silently turn grouped sending off.
  try {
    if (const auto grouped = ReadIfExists(reg, options::kGrouped)) CheckBox8->setChecked(*grouped);
  } catch (const std::exception& e) {
    problems.push_back(e.what());
    unshown.push_back(options::kGrouped.name);
  }
  RememberOptions(options_shown_, EditedOptions());
  // A value the dialog could not show is replaced by what it shows at the
  // next save, as before, instead of staying unusable.
  for (const char* name : unshown) options_shown_.Forget(name);
  FillListNames();

  if (!problems.empty()) {
    std::string text;
    for (const std::string& p : problems) text += (text.empty() ? "" : "\n") + p;
    throw platform::Exception(text);
  }
}

void TOptionsForm::FillListNames() {
  TRegistry reg;
  reg.OpenKey(kListsKey, true);
  const QSignalBlocker block(ComboBox1);
  const QString text = ComboBox1->currentText();
  ComboBox1->clear();
  for (const std::string& name : reg.KeyNames()) ComboBox1->addItem(Q(name));
  ComboBox1->setEditText(text);
}

void TOptionsForm::SetListText(const QString& text) {
  const QSignalBlocker block(ComboBox1);
  ComboBox1->setEditText(text);
}

void TOptionsForm::ForgetShownList(const std::string& list) {
  shown_list_ = list;
  list_shown_.Clear();
  subscribe_reply_shown_.reset();
  unsubscribe_reply_shown_.reset();
}

void TOptionsForm::ComboBox1Change() {
  const std::string list = ListName();
  TRegistry reg;
  if (!reg.OpenKey(ListKey(list), false)) return;
  ForgetShownList(list);  // until the list is read whole
  Edit4->setText(Q(Read(reg, list_values::kSubscribe)));
  Edit5->setText(Q(Read(reg, list_values::kUnsubscribe)));
  Edit7->setText(Q(Read(reg, list_values::kReturnEmail)));
  Edit8->setText(Q(Read(reg, list_values::kSendersName)));
  // An absent flag shows as off: lists made by hand or by older versions
  // may lack some.
  auto flag = [&](QCheckBox* box, TFlag value) { box->setChecked(ReadIfExists(reg, value).value_or(false)); };
  flag(CheckBox6, list_values::kUseHeader);
  flag(CheckBox7, list_values::kUseSignature);
  flag(CheckBox1, list_values::kReplySubscribe);
  flag(CheckBox2, list_values::kReplyUnsubscribe);
  flag(CheckBox4, list_values::kAppendUnsubscribe);
  flag(CheckBox3, list_values::kDelete);
  ShowSafety(ReadListSafety(reg));
  std::vector<std::string> unsound_pacing;
  ShowPacing(ReadListPacing(reg, &unsound_pacing));

  const std::string subscribe_reply = datafolder::SubscribeReply(data_folder_, list);
  if (CheckBox1->isChecked() && platform::FileExists(subscribe_reply)) {
    memo1->setPlainText(FileLines(subscribe_reply));
    subscribe_reply_shown_ = memo1->toPlainText();
  }
  const std::string unsubscribe_reply = datafolder::UnsubscribeReply(data_folder_, list);
  if (CheckBox2->isChecked() && platform::FileExists(unsubscribe_reply)) {
    memo2->setPlainText(FileLines(unsubscribe_reply));
    unsubscribe_reply_shown_ = memo2->toPlainText();
  }
  RememberListSettings(list_shown_, EditedList());
  RememberListSafety(list_shown_, EditedSafety());
  RememberListPacing(list_shown_, EditedPacing());
  // A send run refuses such a value; Save puts what the dialog shows instead.
  for (const auto& name : unsound_pacing) list_shown_.Forget(name.c_str());
}

void TOptionsForm::button5Click() {
  SetListText("");
  Edit4->clear();
  Edit5->clear();
  CheckBox4->setChecked(true);
  CheckBox3->setChecked(true);
  ShowSafety(TListSafety{});
  ShowPacing(TListPacing{});
}

// The list name becomes a settings key and a folder name: a separator or a
// "." / ".." would put the list's files somewhere else entirely.
void TOptionsForm::CheckListName(const std::string& list) {
  const bool separator = list.find_first_of("\\/") != std::string::npos;
  const bool control = std::any_of(list.begin(), list.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
  if (separator || control || list == "." || list == "..") {
    throw platform::Exception("\"" + list + "\" cannot be a list name: it names a folder, so it may not be \".\" or "
                              "\"..\" nor contain \\, / or control characters.");
  }
}

void TOptionsForm::button2Click() {
  const std::string list = ListName();
  if (!list.empty()) CheckListName(list);
  // Existing folders are fine: creating them only has to succeed once.
  platform::CreateDir(datafolder::ListsFolder(data_folder_));
  if (!list.empty()) platform::CreateDir(datafolder::ListFolder(data_folder_, list));

  TRegistry reg;
  SaveOptions(reg, EditedOptions(), options_shown_);

  if (list.empty()) return;
  // Values read from another list (or none, for a new one) say nothing about
  // this one: everything is written.
  if (!platform::SameTextAscii(list, shown_list_)) ForgetShownList(list);
  SaveListSettings(reg, EditedList(), list_shown_);
  SaveListSafety(reg, EditedSafety(), list_shown_);
  SaveListPacing(reg, EditedPacing(), list_shown_);
  platform::CreateDir(datafolder::ListFolder(data_folder_, list));
  // The watcher reads these while it runs: replace them whole, never half.
  const std::string subscribe_reply = datafolder::SubscribeReply(data_folder_, list);
  if (CheckBox1->isChecked() && ReplyToWrite(*memo1, subscribe_reply_shown_, subscribe_reply)) {
    platform::WriteFileAtomic(subscribe_reply, MemoFileText(*memo1));
    subscribe_reply_shown_ = memo1->toPlainText();
  }
  const std::string unsubscribe_reply = datafolder::UnsubscribeReply(data_folder_, list);
  if (CheckBox2->isChecked() && ReplyToWrite(*memo2, unsubscribe_reply_shown_, unsubscribe_reply)) {
    platform::WriteFileAtomic(unsubscribe_reply, MemoFileText(*memo2));
    unsubscribe_reply_shown_ = memo2->toPlainText();
  }
}

bool TOptionsForm::ReplyToWrite(const QPlainTextEdit& memo, const std::optional<QString>& shown,
                                const std::string& path) const {
  return !shown || memo.toPlainText() != *shown || !platform::FileExists(path);
}

void TOptionsForm::button1Click() {
  const std::string list = ListName();
  if (list.empty()) return;
  {
    TRegistry reg;
    reg.OpenKey(kListsKey, true);
    reg.DeleteKey(ListKey(list));
  }
  ForgetShownList("");
  SetListText("");
  Edit4->clear();
  Edit5->clear();
  FillListNames();
}

void TOptionsForm::Button3Click() {
  if (OptionsCaller == "Yes") {
    accept();
  } else {
    QApplication::quit();
  }
}

void TOptionsForm::button4Click() { ui::OpenOrSay(this, "the help document", "penwright.hlp"); }

void TOptionsForm::ToolButton6Click() { createhelp(); }

void TOptionsForm::Button6Click() {
  if (ListName().empty()) return;
  CheckListName(ListName());
  ui::OpenOrSay(this, "the header", "notepad", datafolder::HeaderForEditor(data_folder_, ListName()),
                datafolder::ListsFolder(data_folder_));
}

void TOptionsForm::Button8Click() {
  if (ListName().empty()) return;
  CheckListName(ListName());
  ui::OpenOrSay(this, "the signature", "notepad.exe", datafolder::SignatureForEditor(data_folder_, ListName()),
                datafolder::ListsFolder(data_folder_));
}

void TOptionsForm::CheckBox6Click() { Button6->setEnabled(CheckBox6->isChecked()); }

void TOptionsForm::CheckBox7Click() { Button8->setEnabled(CheckBox7->isChecked()); }

}  // namespace settings
