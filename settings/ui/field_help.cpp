/*
 * Supplies each window's help-trigger and help-cursor tables, and FieldHelp, which turns them into
 * help mode for that window. The constructor records the window and every named control, with
 * their inner text parts, viewports or tool bar buttons, together with each one's current cursor,
 * so EndHelp can put it back. Connect routes each trigger, through a signal or this object's event
 * filter, to Fire, which hands the file to Trigger when set and to CallHelp otherwise. CreateHelp
 * gives every target the help cursor; CallHelp acts only while the window itself shows it, shows
 * the file and ends help mode.
 */
#include "settings/ui/field_help.h"

#include <QAbstractButton>
#include <QAction>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QWidget>

#include "platform/files.h"
#include "settings/data_layout.h"

namespace settings {

// Built once, on the first call; the reference stays valid for the rest of the run.
const std::vector<HelpTrigger>& MainWindowHelpTriggers() {
  // Button1 and Button2 check help mode in their own click handlers, since
  // their command must not run in help mode.
  static const std::vector<HelpTrigger> t = {
      {"SpinEdit1", HelpEvent::Click, "smtp.dat"},       {"Edit1", HelpEvent::TextChange, "subject.dat"},
      {"ComboBox2", HelpEvent::FocusIn, "list.dat"},     {"ComboBox1", HelpEvent::FocusIn, "attach.dat"},
      {"ListBox1", HelpEvent::FocusIn, "subscribe.dat"}, {"GroupBox1", HelpEvent::Click, "current.dat"},
  };
  return t;
}

const std::vector<const char*>& MainWindowHelpControls() {
  static const std::vector<const char*> c = {"ComboBox1", "ListBox1", "ComboBox2", "Edit1",    "SpinEdit1",
                                             "Button1",   "Button2",  "RichEdit1", "GroupBox1"};
  return c;
}

const std::vector<HelpTrigger>& OptionsHelpTriggers() {
  static const std::vector<HelpTrigger> t = {
      {"Edit1", HelpEvent::Click, "pop3.dat"},           {"Edit2", HelpEvent::Click, "username.dat"},
      {"Edit3", HelpEvent::Click, "password.dat"},       {"Edit6", HelpEvent::Click, "smtpsrvr.dat"},
      {"Edit9", HelpEvent::Click, "emaddr.dat"},         {"Edit10", HelpEvent::Click, "interval.dat"},
      {"SpinEdit1", HelpEvent::Click, "ptimeout.dat"},   {"CheckBox5", HelpEvent::Click, "sst.dat"},
      {"CheckBox8", HelpEvent::Click, "g5.dat"},         {"Edit4", HelpEvent::Click, "st.dat"},
      {"Edit5", HelpEvent::Click, "ust.dat"},            {"ComboBox1", HelpEvent::FocusIn, "ml.dat"},
      {"Edit7", HelpEvent::Click, "re.dat"},             {"Edit8", HelpEvent::Click, "sn.dat"},
      {"CheckBox6", HelpEvent::FocusIn, "uhnl.dat"},     {"CheckBox7", HelpEvent::FocusIn, "usnl.dat"},
      {"CheckBox4", HelpEvent::FocusIn, "aun.dat"},
      {"ConfirmSubscriptions", HelpEvent::Click, "confsub.dat"},
      {"ConfirmUnsubscriptions", HelpEvent::Click, "confuns.dat"},
      {"ConfirmationDays", HelpEvent::Click, "confdays.dat"},
      {"HandleBounces", HelpEvent::Click, "bounces.dat"},
      {"BounceLimit", HelpEvent::Click, "bnclimit.dat"},
      {"EachSubscriber", HelpEvent::Click, "eachsub.dat"},
      {"GroupSize", HelpEvent::Click, "grpsize.dat"},
      {"MessagesPerMinute", HelpEvent::Click, "permin.dat"},
      // The two confirmation text buttons (conftext.dat) check help mode in
      // their own click handler, since their command must not run then.
  };
  return t;
}

// The lower-case "button1" and "button2" name tool bar actions, so the constructor gives the help
// cursor to their buttons rather than to a widget.
const std::vector<const char*>& OptionsHelpControls() {
  static const std::vector<const char*> c = {
      "ComboBox1", "Edit1",     "Edit2",     "Edit3",     "Edit4",     "Edit5",     "Edit6",     "Edit7",
      "Edit8",     "Edit9",     "Edit10",    "CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5",
      "CheckBox6", "CheckBox7", "CheckBox8", "SpinEdit1", "button1",   "button2",   "memo1",     "memo2",
      "GroupBox1", "GroupBox2", "GroupBox3", "Button6",   "Button8",
      "GroupBox4", "ConfirmSubscriptions", "ConfirmUnsubscriptions", "ConfirmationDays", "EditConfirmSubscribe",
      "EditConfirmUnsubscribe", "HandleBounces", "BounceLimit",
      "GroupBox5", "EachSubscriber", "GroupSize", "MessagesPerMinute"};
  return c;
}

std::string HelpFilePath(const std::string& data_folder, const std::string& file) {
  return platform::NativePath(datafolder::HelpText(data_folder, file));
}

// The window becomes the parent, so this object is deleted with it; window must not be null.
FieldHelp::FieldHelp(QWidget* window, const std::vector<const char*>& controls, const char* hand_control)
    : QObject(window), window_(window) {
  // The window is always the first target, and its cursor is what InHelpMode reads.
  AddCursorTargets(window);
  // A name that matches neither a widget nor an action below the window is passed over silently.
  for (const char* name : controls) {
    if (QWidget* w = window->findChild<QWidget*>(name)) {
      AddCursorTargets(w);
    } else if (QAction* action = window->findChild<QAction*>(name)) {
      // A tool bar command: its button takes the cursor.
      for (QObject* o : action->associatedObjects())
        if (auto* button = qobject_cast<QAbstractButton*>(o)) AddCursorTargets(button);
    }
  }
  // Stays null when no such control is found; the QPointer also turns null if the control is
  // deleted later.
  if (hand_control) hand_ = window->findChild<QWidget*>(hand_control);
}

// The cursor shows over a control's inner parts too: the text part of a spin
// box or editable drop-down, the viewport of a list or editor.
void FieldHelp::AddCursorTargets(QWidget* w) {
  std::vector<QWidget*> parts = {w};
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) parts.push_back(area->viewport());
  if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
    if (auto* edit = w->findChild<QLineEdit*>()) parts.push_back(edit);
  // Whether the part had a cursor of its own decides what EndHelp does: set this saved cursor
  // back, or unset it so the parent's shows again. The cursor is taken now, so one set later on is
  // not what comes back.
  for (QWidget* p : parts) targets_.push_back({p, p->testAttribute(Qt::WA_SetCursor), p->cursor()});
}

void FieldHelp::Connect(const std::vector<HelpTrigger>& triggers) {
  for (const auto& t : triggers) {
    QWidget* w = window_->findChild<QWidget*>(t.control);
    if (!w) continue;
    // The lambdas below keep their own copy of the name.
    std::string file = t.file;
    if (t.event == HelpEvent::TextChange) {
      // Only a line edit has this signal; a TextChange trigger on any other kind of control
      // connects nothing.
      if (auto* edit = qobject_cast<QLineEdit*>(w))
        connect(edit, &QLineEdit::textChanged, this, [this, file] { Fire(file); });
      continue;
    }
    if (t.event == HelpEvent::Click) {
      // A button's click (after a box has toggled) is the click; for fields
      // the press on the field or its text part, which reaches the field
      // before a background click could end help mode.
      if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        connect(button, &QAbstractButton::clicked, this, [this, file] { Fire(file); });
        continue;
      }
      w->installEventFilter(this);
      watched_.push_back({w, {t.event, file}});
      // For a spin box or editable drop-down the press usually lands on the inner line edit, so
      // that part is watched with the same trigger.
      if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
        if (auto* edit = w->findChild<QLineEdit*>()) {
          edit->installEventFilter(this);
          watched_.push_back({edit, {t.event, file}});
        }
      continue;
    }
    w->installEventFilter(this);
    watched_.push_back({w, {t.event, file}});
  }
}

// Only presses and focus arrivals are looked at. Entries are searched in order, and an object may
// have one entry per event kind; the first entry that matches both the object and the event fires,
// and the search stops.
bool FieldHelp::eventFilter(QObject* watched, QEvent* event) {
  QEvent::Type want;
  if (event->type() == QEvent::MouseButtonPress)
    want = QEvent::MouseButtonPress;
  else if (event->type() == QEvent::FocusIn)
    want = QEvent::FocusIn;
  else
    return false;
  for (const auto& [object, what] : watched_) {
    if (object != watched) continue;
    bool click = what.first == HelpEvent::Click && want == QEvent::MouseButtonPress;
    bool focus = what.first == HelpEvent::FocusIn && want == QEvent::FocusIn;
    if (click || focus) {
      Fire(what.second);
      break;
    }
  }
  return false;  // the field still does its ordinary work
}

void FieldHelp::Fire(const std::string& file) {
  if (Trigger)
    Trigger(file);
  else
    CallHelp(file);
}

// Both tests are needed: after EndHelp unsets the window's cursor it no longer has one of its own,
// whatever shape cursor() reports.
bool FieldHelp::InHelpMode() const {
  return window_->testAttribute(Qt::WA_SetCursor) && window_->cursor().shape() == Qt::WhatsThisCursor;
}

void FieldHelp::CreateHelp() {
  // Targets whose widget has been deleted are skipped.
  for (auto& t : targets_)
    if (t.widget) t.widget->setCursor(Qt::WhatsThisCursor);
}

void FieldHelp::EndHelp() {
  for (auto& t : targets_) {
    if (!t.widget) continue;
    if (t.had_cursor)
      t.widget->setCursor(t.cursor);
    else
      t.widget->unsetCursor();
  }
  // The hand control always gets the pointing hand here, in place of the cursor recorded for it,
  // and so does its viewport when it is a scroll area.
  if (hand_) {
    hand_->setCursor(Qt::PointingHandCursor);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(hand_.data())) area->viewport()->setCursor(Qt::PointingHandCursor);
  }
}

// With DataFolder empty the path is built from an empty folder. When ShowFile raises, EndHelp is
// not reached and help mode stays on; when ShowFile is empty, help mode just ends.
void FieldHelp::CallHelp(const std::string& file) {
  if (!InHelpMode()) return;
  std::string path = HelpFilePath(DataFolder ? DataFolder() : std::string(), file);
  if (SkipMissing && !platform::FileExists(path)) {
    EndHelp();
    return;
  }
  if (ShowFile) ShowFile(path);
  EndHelp();
}

}  // namespace settings
