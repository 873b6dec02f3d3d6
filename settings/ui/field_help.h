// Field help, shared by the main window and the options dialog: a help button
// puts a window into help mode (its cursor becomes the help cursor), and the
// next field the user clicks or enters shows a short text about itself, read
// from the data folder's "doc" folder.
#pragma once

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace settings {

enum class HelpEvent {
  Click,       // a click on the control (buttons and boxes: their click)
  FocusIn,     // the control receives the focus
  TextChange,  // any change of a line edit's text
};

struct HelpTrigger {
  const char* control;  // objectName of the control
  HelpEvent event;
  const char* file;     // help file name in the "doc" folder
};

// The triggers and help-cursor controls of each window.
const std::vector<HelpTrigger>& MainWindowHelpTriggers();
const std::vector<const char*>& MainWindowHelpControls();
const std::vector<HelpTrigger>& OptionsHelpTriggers();
const std::vector<const char*>& OptionsHelpControls();

// data folder + "/doc/" + file, resolved as data paths are.
std::string HelpFilePath(const std::string& data_folder, const std::string& file);

class FieldHelp : public QObject {
  Q_OBJECT
 public:
  // controls: objectNames (found below window) that take the help cursor.
  // hand_control: the one that shows the hand pointer outside help mode.
  FieldHelp(QWidget* window, const std::vector<const char*>& controls, const char* hand_control = nullptr);

  // Connects each trigger so that it calls Trigger(file), or CallHelp(file)
  // when Trigger is empty. Triggers whose control is missing are skipped.
  void Connect(const std::vector<HelpTrigger>& triggers);

  bool InHelpMode() const;
  void CreateHelp();  // help cursor on the window and its controls
  void EndHelp();     // their own cursors back (the hand on hand_control)

  // Where help files are; read each time, as the data folder may change.
  std::function<std::string()> DataFolder;
  // Shows one help file modally; raises when it cannot be read.
  std::function<void(const std::string& path)> ShowFile;
  // When set, a missing file is passed over and help mode ends; otherwise
  // the viewer's error propagates and help mode stays on.
  bool SkipMissing = false;

  // Where triggers go; a window sets it to run CallHelp under its error
  // guard, since a failure must not escape from an event handler.
  std::function<void(const std::string& file)> Trigger;

  // Outside help mode: nothing. In help mode: show the file, then leave help
  // mode.
  void CallHelp(const std::string& file);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Target {
    QPointer<QWidget> widget;
    bool had_cursor;
    QCursor cursor;
  };
  void AddCursorTargets(QWidget* w);
  void Fire(const std::string& file);
  QWidget* window_;
  std::vector<Target> targets_;
  QPointer<QWidget> hand_;
  std::vector<std::pair<QObject*, std::pair<HelpEvent, std::string>>> watched_;
};

}  // namespace settings
