// What the options dialog does: load, list load, New, Save, Delete, Close,
// Help and the header and signature editors.
#include "settings/ui/options_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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
#include "settings/registry.h"
#include "ui/modal.h"

namespace settings {

namespace {

constexpr const char* kOptionsKey = "\\Software\\Penwright\\Options\\";
constexpr const char* kListsKey = "\\Software\\Penwright\\Mailing Lists\\";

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

std::string TOptionsForm::ListFolder(const std::string& list) const {
  return data_folder_ + "\\Mailing Lists\\" + list + "\\";
}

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
}

bool TOptionsForm::Load() { return ui::Guarded(this, [&] { FormCreate(); }); }

int TOptionsForm::Execute() {
  OptionsCaller = "Yes";
  const int result = ui::ExecModal(*this);
  if (OnClosed) OnClosed(*this);
  return result;
}

void TOptionsForm::FormCreate() {
  TRegistry reg;
  reg.OpenKey(kOptionsKey, true);
  data_folder_ = reg.ReadString("Path");
  Edit9->setText(Q(reg.ReadString("Monitor")));
  Edit1->setText(Q(reg.ReadString("POP3 Server")));
  Edit2->setText(Q(reg.ReadString("POP3 Username")));
  Edit3->setText(Q(reg.ReadString("POP3 Password")));
  Edit6->setText(Q(reg.ReadString("SMTP Server")));
  Edit10->setText(Q(reg.ReadString("Interval")));

  // A stored value that cannot be used is reported, but must not keep the
  // values after it (the lists above all) from loading.
  std::vector<std::string> problems;
  if (reg.ValueExists("POP3 Timeout")) {
    const std::string text = reg.ReadString("POP3 Timeout");
    try {
      SpinEdit1->setValue(platform::StrToInt(text));
    } catch (const platform::EConvertError&) {
      problems.push_back("The stored POP3 time-out '" + text + "' is not a whole number; the dialog shows " +
                         std::to_string(SpinEdit1->value()) + " instead.");
    }
  }
  try {
    if (reg.ValueExists("SysTray")) CheckBox5->setChecked(reg.ReadBool("SysTray"));
  } catch (const std::exception& e) {
    problems.push_back(e.what());
  }
  // Save writes "Grouped" from this box, so it must show the stored flag:
  // left unchecked, every save would silently turn grouped sending off.
  try {
    if (reg.ValueExists("Grouped")) CheckBox8->setChecked(reg.ReadBool("Grouped"));
  } catch (const std::exception& e) {
    problems.push_back(e.what());
  }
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

void TOptionsForm::ComboBox1Change() {
  const std::string list = ListName();
  TRegistry reg;
  if (!reg.OpenKey(kListsKey + list + "\\", false)) return;
  Edit4->setText(Q(reg.ReadString("Subscribe")));
  Edit5->setText(Q(reg.ReadString("Unsubscribe")));
  Edit7->setText(Q(reg.ReadString("Return E-mail")));
  Edit8->setText(Q(reg.ReadString("Senders Name")));
  auto flag = [&](QCheckBox* box, const char* name) {
    box->setChecked(reg.ValueExists(name) && reg.ReadBool(name));
  };
  flag(CheckBox6, "Use Header");
  flag(CheckBox7, "Use Signature");
  flag(CheckBox1, "Reply Subscribe");
  flag(CheckBox2, "Reply UnSubscribe");
  flag(CheckBox4, "Append UnSubscribe");
  flag(CheckBox3, "Delete");

  const std::string folder = ListFolder(list);
  if (CheckBox1->isChecked() && platform::FileExists(folder + "SubReply.txt")) {
    memo1->setPlainText(FileLines(folder + "SubReply.txt"));
  }
  if (CheckBox2->isChecked() && platform::FileExists(folder + "UnSubReply.txt")) {
    memo2->setPlainText(FileLines(folder + "UnSubReply.txt"));
  }
}

void TOptionsForm::button5Click() {
  SetListText("");
  Edit4->clear();
  Edit5->clear();
  CheckBox4->setChecked(true);
  CheckBox3->setChecked(true);
}

// The list name becomes a settings key and a folder name: a separator or a
// "." / ".." would put the list's files somewhere else entirely.
static void CheckListName(const std::string& list) {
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
  platform::CreateDir(data_folder_ + "\\Mailing Lists\\");
  if (!list.empty()) platform::CreateDir(ListFolder(list));

  TRegistry reg;
  reg.OpenKey(kOptionsKey, true);
  reg.WriteString("Monitor", S(Edit9->text()));
  reg.WriteString("POP3 Server", S(Edit1->text()));
  reg.WriteString("POP3 Username", S(Edit2->text()));
  reg.WriteString("POP3 Password", S(Edit3->text()));
  reg.WriteString("SMTP Server", S(Edit6->text()));
  reg.WriteString("POP3 Timeout", std::to_string(SpinEdit1->value()));
  reg.WriteString("Interval", S(Edit10->text()));
  reg.WriteBool("Grouped", CheckBox8->isChecked());
  reg.WriteBool("Systray", CheckBox5->isChecked());

  if (list.empty()) return;
  reg.OpenKey(kListsKey + list + "\\", true);
  reg.WriteString("Subscribe", S(Edit4->text()));
  reg.WriteString("Unsubscribe", S(Edit5->text()));
  reg.WriteString("Return E-mail", S(Edit7->text()));
  reg.WriteString("Senders Name", S(Edit8->text()));
  reg.WriteBool("Reply Subscribe", CheckBox1->isChecked());
  reg.WriteBool("Reply UnSubscribe", CheckBox2->isChecked());
  reg.WriteBool("Append UnSubscribe", CheckBox4->isChecked());
  reg.WriteBool("Delete", CheckBox3->isChecked());
  reg.WriteBool("Use Header", CheckBox6->isChecked());
  reg.WriteBool("Use Signature", CheckBox7->isChecked());
  const std::string folder = ListFolder(list);
  platform::CreateDir(folder);
  // The watcher reads these while it runs: replace them whole, never half.
  if (CheckBox1->isChecked()) platform::WriteFileAtomic(folder + "SubReply.txt", MemoFileText(*memo1));
  if (CheckBox2->isChecked()) platform::WriteFileAtomic(folder + "UnSubReply.txt", MemoFileText(*memo2));
}

void TOptionsForm::button1Click() {
  const std::string list = ListName();
  if (list.empty()) return;
  {
    TRegistry reg;
    reg.OpenKey(kListsKey, true);
    reg.DeleteKey(kListsKey + list);
  }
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

void TOptionsForm::button4Click() { platform::OpenWithShell("penwright.hlp", "", "", 1); }

void TOptionsForm::ToolButton6Click() { createhelp(); }

void TOptionsForm::Button6Click() {
  if (ListName().empty()) return;
  CheckListName(ListName());
  platform::OpenWithShell("notepad", ListFolder(ListName()) + "header", data_folder_ + "\\Mailing Lists\\", 1);
}

void TOptionsForm::Button8Click() {
  if (ListName().empty()) return;
  CheckListName(ListName());
  platform::OpenWithShell("notepad.exe", ListFolder(ListName()) + "signature", data_folder_ + "\\Mailing Lists\\",
                          1);
}

void TOptionsForm::CheckBox6Click() { Button6->setEnabled(CheckBox6->isChecked()); }

void TOptionsForm::CheckBox7Click() { Button8->setEnabled(CheckBox7->isChecked()); }

}  // namespace settings
