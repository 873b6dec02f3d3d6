// Takes the AppStream screenshots from the real windows: penwright with a
// list and a newsletter being written, the options dialog, and the Sifter
// after a cycle that handled requests (its mailbox played in the process). Each window draws
// itself into a PNG, so no window manager is needed; scripts/screenshots
// runs it under Xvfb for the desktop's real fonts and style.
//   window_shots OUTPUT-FOLDER
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QTextEdit>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "newsletter/main_window.h"
#include "settings/registry.h"
#include "settings/ui/options_form.h"
#include "watcher/fake_mail_clients.h"
#include "watcher/main_window.h"

namespace {

// Creates any missing parent folders first; binary mode keeps the CRLF line ends exact.
void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Twenty passes of the event loop let the layout and paint events that show() and the text changes
// queued run before a window is drawn.
void Settle() {
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
}

// grab draws the widget into a pixmap by itself, so no window manager is needed; false when the
// PNG cannot be written.
bool Save(QWidget& window, const std::filesystem::path& file) {
  Settle();
  return window.grab().save(QString::fromStdString(file.string()), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  // Status 2 for a wrong command line, 1 when any screenshot failed, 0 otherwise.
  if (argc != 2) {
    std::cerr << "usage: window_shots OUTPUT-FOLDER\n";
    return 2;
  }
  const std::filesystem::path out = std::filesystem::absolute(argv[1]);
  // A sample world of its own: settings and data in a fresh folder.
  const std::filesystem::path world = std::filesystem::temp_directory_path() / "penwright-shots";
  // Cleared first, so files from an earlier run cannot show up in the pictures.
  std::filesystem::remove_all(world);
  // Set before the settings below are written and before any window reads them.
  setenv("XDG_CONFIG_HOME", (world / "config").c_str(), 1);
  const std::filesystem::path data = world / "data";
  const std::filesystem::path list = data / "Mailing Lists" / "Garden Club";
  WriteText(list / "members.usr",
            "alice.meadows@example.org\r\nbob.thornton@example.net\r\ncarla.rose@example.com\r\n"
            "dev.greenhouse@example.org\r\nellen.fields@example.net\r\nfrank.orchard@example.com\r\n");
  // The copy goes into the existing data folder and merges with it; with no overwrite option, a
  // file of the same name already there would throw.
  std::filesystem::copy(PW_SOURCE_DIR "/data", data, std::filesystem::copy_options::recursive);
  {
    // The registry object lives only in this block, which ends before the first window is made.
    settings::TRegistry reg;
    reg.OpenKey("\\Software\\Penwright\\Options", true);
    reg.WriteString("Path", data.string());
    reg.WriteString("POP3 Server", "mail.example.org");
    reg.WriteString("SMTP Server", "mail.example.org:587");
    reg.WriteString("Interval", "5");
    reg.WriteString("POP3 Username", "lists");
    reg.WriteString("POP3 Password", "not shown");
    reg.WriteString("Monitor", "lists@gardenclub.example.org");
    reg.WriteString("Default List", "Garden Club");
    reg.WriteString("Width", "900");
    reg.WriteString("Height", "600");
    // The second OpenKey moves the same object to the list's own key; the values after it go
    // there.
    reg.OpenKey("\\Software\\Penwright\\Mailing Lists\\Garden Club", true);
    reg.WriteString("Subscribe", "join garden club");
    reg.WriteString("Unsubscribe", "leave garden club");
    reg.WriteString("Return E-mail", "news@gardenclub.example.org");
    reg.WriteString("Senders Name", "The Garden Club");
    for (const char* flag : {"Delete", "Reply Subscribe", "Reply UnSubscribe"}) reg.WriteBool(flag, false);
  }

  // Made after the settings are written and before the first widget.
  QApplication app(argc, argv);
  std::filesystem::create_directories(out);
  bool ok = true;
  {
    // Each window lives only in its block, so it is gone before the next is made.
    newsletter::TForm1 window;
    window.show();
    window.findChild<QLineEdit*>("Edit1")->setText("Spring planting day");
    window.findChild<QTextEdit*>("RichEdit1")->setHtml(
        "<p>Dear gardeners,</p><p>our <b>spring planting day</b> is on Saturday the 14th, from nine "
        "in the morning at the community beds.</p><p>Bring gloves; seedlings, tools and tea are on us.</p>"
        "<p>See you there!</p>");
    // Save runs before the && so every screenshot is tried even after one failed.
    ok = Save(window, out / "penwright.png") && ok;
  }
  {
    settings::TOptionsForm options;
    options.Load();
    options.show();
    ok = Save(options, out / "options.png") && ok;
  }
  {
    auto mailbox = std::make_unique<watcher::testing::TFakeMailbox>();
    mailbox->mails = {{"join garden club", "Gina Fernwood <gina.fernwood@example.org>"},
                      {"leave garden club", "bob.thornton@example.net"},
                      {"join garden club", "harry.birch@example.com"}};
    // The window takes ownership of the fake mailbox and reply sender.
    watcher::TForm1 window(nullptr, nullptr, std::move(mailbox), std::make_unique<watcher::testing::TFakeReplySender>());
    window.show();
    // One cycle runs before the picture, so the window shows the requests it handled.
    window.startbuttonClick();
    ok = Save(window, out / "sifter.png") && ok;
    // The cycle is stopped before the window is destroyed at the block's end.
    window.stopbuttonClick();
  }
  // Only the sample world is removed; the pictures stay in the output folder.
  std::filesystem::remove_all(world);
  if (!ok) std::cerr << "a screenshot could not be saved\n";
  return ok ? 0 : 1;
}
