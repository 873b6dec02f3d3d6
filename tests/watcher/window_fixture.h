// A sifter window on a private settings store and data folder, with a
// recording tray backend and the error report captured.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "fake_mail_clients.h"
#include "recording_tray_backend.h"
#include "settings/registry.h"
#include "support/test_support.h"
#include "ui/modal.h"
#include "watcher/main_window.h"

namespace watcher::testing {

// A request mail as a person sends it: From, Subject and a line of text.
inline std::string RequestMail(const std::string& from, const std::string& subject) {
  return "From: " + from + "\r\nTo: lists@example.org\r\nSubject: " + subject +
         "\r\nDate: Sat, 12 Dec 2026 10:00:00 +0000\r\n\r\nplease\r\n";
}

struct WindowFixture : ::testing::Test {
  testsupport::SettingsSandbox sandbox;
  std::string data;  // the data folder
  TRecordingTrayBackend::Record tray;
  std::vector<std::string> error_reports;
  int options_shown = 0;
  bool ended = false;
  std::unique_ptr<TForm1> form;
  TFakeMailbox* pop = nullptr;       // owned by the form when fakes are used
  TFakeReplySender* smtp = nullptr;

  WindowFixture() : data(sandbox.dir() / "data folder") {
    testsupport::WriteFile(data + "/.keep", "");
    // The options dialog is answered at once (closed), never shown.
    ui::SetModalHook([this](QDialog&) {
      ++options_shown;
      return static_cast<int>(QDialog::Accepted);
    });
    ui::SetMessageHook([this](ui::MessageKind, const QString&, const QString& text) {
      error_reports.push_back("message box: " + text.toStdString());
    });
  }
  ~WindowFixture() override {
    form.reset();
    ui::SetModalHook(nullptr);
    ui::SetMessageHook(nullptr);
  }

  void SetOption(const std::string& name, const std::string& value) {
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Options", true);
    reg.WriteString(name, value);
  }
  void SetOptionFlag(const std::string& name, bool value) {
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Options", true);
    reg.WriteBool(name, value);
  }
  // The usual options: the data folder and an interval.
  void BasicOptions(const std::string& interval = "5") {
    SetOption("Path", data);
    SetOption("Interval", interval);
  }
  // The usual options and a real POP3 mailbox (10 s time-out); the SMTP
  // server too unless it is empty.
  void ServerOptions(const std::string& interval, const std::string& pop3_server, const std::string& user,
                     const std::string& password, const std::string& smtp_server) {
    BasicOptions(interval);
    SetOption("POP3 Server", pop3_server);
    SetOption("POP3 Username", user);
    SetOption("POP3 Password", password);
    SetOption("POP3 Timeout", "10");
    if (!smtp_server.empty()) SetOption("SMTP Server", smtp_server);
  }

  // A list key as the options dialog saves it, and its folder.
  void AddList(const std::string& name, const std::string& subscribe, const std::string& unsubscribe,
               bool delete_mail = true, bool reply_subscribe = true, bool reply_unsubscribe = true) {
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\" + name, true);
    reg.WriteString("Subscribe", subscribe);
    reg.WriteString("Unsubscribe", unsubscribe);
    reg.WriteString("Return E-mail", "owner@" + name + ".org");
    reg.WriteString("Senders Name", name + " owner");
    reg.WriteBool("Delete", delete_mail);
    reg.WriteBool("Reply Subscribe", reply_subscribe);
    reg.WriteBool("Reply UnSubscribe", reply_unsubscribe);
    testsupport::WriteFile(ListFolder(name) + "/SubReply.txt", "Welcome to " + name + "\r\n");
    testsupport::WriteFile(ListFolder(name) + "/UnSubReply.txt", "Goodbye from " + name + "\r\n");
  }
  std::string ListFolder(const std::string& name) const { return data + "/Mailing Lists/" + name; }
  std::string Members(const std::string& name) const { return ListFolder(name) + "/members.usr"; }

  // The window with in-process mail stand-ins.
  void CreateForm() {
    auto mailbox = std::make_unique<TFakeMailbox>();
    auto sender = std::make_unique<TFakeReplySender>();
    pop = mailbox.get();
    smtp = sender.get();
    CreateFormWith(std::move(mailbox), std::move(sender));
  }
  // The window with the given mail connections (none: the program's own).
  void CreateFormWith(std::unique_ptr<TRequestMailbox> mailbox, std::unique_ptr<TReplySender> sender) {
    form = std::make_unique<TForm1>(nullptr, std::make_unique<TRecordingTrayBackend>(&tray), std::move(mailbox),
                                    std::move(sender));
    form->ShowErrorReport = [this](const std::string& text) { error_reports.push_back(text); };
    form->EndApplication = [this] { ended = true; };
  }

  // Log lines without their time stamps ("HH:MM:SS").
  std::vector<std::string> LogTexts() const {
    std::vector<std::string> out;
    for (const QString& line : form->LogLines()) out.push_back(line.mid(8).toStdString());
    return out;
  }
};

}  // namespace watcher::testing
