#include "newsletter/window_fixture.h"

#include <filesystem>

#include "settings/registry.h"
#include "ui/modal.h"

namespace newsletter_test {

WindowTest::WindowTest() {
  std::filesystem::create_directories(data());
  SetOption("Path", data());
  ui::SetModalHook([this](QDialog& d) {
    dialogs_shown.push_back(d.objectName());
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected dialog " << d.objectName().toStdString();
      return int(QDialog::Rejected);
    }
    auto answer = answers.front();
    answers.erase(answers.begin());
    return answer(d);
  });
  ui::SetMessageHook(
      [this](ui::MessageKind, const QString&, const QString& text) { messages.push_back(text); });
}

WindowTest::~WindowTest() {
  ui::SetModalHook(nullptr);
  ui::SetMessageHook(nullptr);
}

std::string WindowTest::ListFile(const std::string& list, const std::string& file) const {
  return data() + "/Mailing Lists/" + list + "/" + file;
}

void WindowTest::MakeList(const std::string& name, const std::vector<std::pair<std::string, std::string>>& texts,
                          const std::vector<std::pair<std::string, bool>>& flags) {
  settings::TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\" + name, true);
  for (const auto& [k, v] : texts) reg.WriteString(k, v);
  for (const auto& [k, v] : flags) reg.WriteBool(k, v);
  std::filesystem::create_directories(data() + "/Mailing Lists/" + name);
}

void WindowTest::SetOption(const std::string& name, const std::string& value) {
  settings::TRegistry reg;
  reg.OpenKey("\\Software\\Penwright\\Options", true);
  reg.WriteString(name, value);
}

void WindowTest::WriteSubscribers(const std::string& list, const std::vector<std::string>& entries) {
  std::string text;
  for (const auto& e : entries) text += e + "\r\n";
  testsupport::WriteFile(ListFile(list, "members.usr"), text);
}

void WindowTest::SetFlag(const std::string& key, const std::string& name, bool value) {
  settings::TRegistry reg;
  reg.OpenKey(key, true);
  reg.WriteBool(name, value);
}

std::unique_ptr<newsletter::TForm1> WindowTest::NewWindow(const QStringList& args) {
  return std::make_unique<newsletter::TForm1>(args);
}

}  // namespace newsletter_test
