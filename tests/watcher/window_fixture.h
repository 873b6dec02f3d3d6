// A sifter window on a private settings store and data folder, with a
// recording tray backend and the error report captured.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "recording_tray_backend.h"
#include "settings/registry.h"
#include "support/test_support.h"
#include "watcher/main_window.h"

namespace watcher::testing {

struct WindowFixture : ::testing::Test {
  testsupport::SettingsSandbox sandbox;
  std::string data;  // the data folder
  TRecordingTrayBackend::Record tray;
  std::vector<std::string> error_reports;
  int options_shown = 0;
  bool ended = false;
  std::unique_ptr<TForm1> form;

  WindowFixture() : data(sandbox.dir() / "data folder") { testsupport::WriteFile(data + "/.keep", ""); }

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

  void CreateForm() {
    form = std::make_unique<TForm1>(nullptr, std::make_unique<TRecordingTrayBackend>(&tray));
    form->ShowErrorReport = [this](const std::string& text) { error_reports.push_back(text); };
    form->ShowOptionsDialog = [this] { ++options_shown; };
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
