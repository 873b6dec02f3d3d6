// The options dialog's " Safe Subscriptions " group: confirmation of
// requests, its days, bounce handling and its limit, and the editors of the
// two confirmation texts.
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/files.h"
#include "platform/shell.h"
#include "settings/confirmation_texts.h"
#include "settings/data_layout.h"
#include "settings/ui/options_form.h"
#include "ui/modal.h"

namespace settings {

namespace {
// The help file name that callhelp receives when a confirmation-text button is pressed in help
// mode.
const char* const kConfirmationTextHelp = "conftext.dat";
}  // namespace

void TOptionsForm::CreateSafetyGroup() {
  GroupBox4 = new QGroupBox(" Safe Subscriptions ", this);
  GroupBox4->setObjectName("GroupBox4");
  auto check = [&](const char* name, const QString& caption, const QString& hint) {
    auto* box = new QCheckBox(caption, GroupBox4);
    box->setObjectName(name);
    box->setToolTip(hint);
    return box;
  };
  // The range is set before the value because a QSpinBox starts with a range of 0 to 99. Set
  // first, a value such as 365 would be clamped to 99.
  auto spin = [&](const char* name, int low, int high, int value, const QString& hint) {
    auto* box = new QSpinBox(GroupBox4);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setValue(value);
    box->setToolTip(hint);
    return box;
  };
  auto button = [&](const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, GroupBox4);
    b->setObjectName(name);
    return b;
  };
  ConfirmSubscriptions = check("ConfirmSubscriptions", "Confirm Subscriptions",
                               "A subscribe request adds the address only once it answers a confirmation mail");
  ConfirmUnsubscriptions = check("ConfirmUnsubscriptions", "Confirm Unsubscriptions",
                                 "An unsubscribe request removes the address only once it answers a confirmation mail");
  // Days run from 1 to 365, starting at the default from TListSafety.
  ConfirmationDays = spin("ConfirmationDays", 1, 365, TListSafety::kDefaultConfirmationDays,
                          "Days a request waits for its confirmation");
  EditConfirmSubscribe = button("EditConfirmSubscribe", "Subscribe Text");
  EditConfirmUnsubscribe = button("EditConfirmUnsubscribe", "Unsubscribe Text");
  HandleBounces = check("HandleBounces", "Handle Bounces",
                        "Count delivery reports in the watched mailbox against the list's subscribers");
  // The limit runs from 1 to 100, starting at the default from TListSafety.
  BounceLimit = spin("BounceLimit", 1, 100, TListSafety::kDefaultBounceLimit,
                     "Permanent failures, on different days, after which an address is removed");

  // Four short rows: the group sits in the list's column of the dialog.
  auto* rows = new QVBoxLayout(GroupBox4);
  rows->setContentsMargins(8, 6, 8, 6);
  rows->setSpacing(3);
  auto* confirm = new QHBoxLayout;
  confirm->addWidget(ConfirmSubscriptions);
  confirm->addWidget(ConfirmUnsubscriptions);
  confirm->addStretch();
  rows->addLayout(confirm);
  auto* days = new QHBoxLayout;
  auto* days_label = new QLabel("Days to Confirm", GroupBox4);
  days_label->setBuddy(ConfirmationDays);
  days->addWidget(days_label);
  days->addWidget(ConfirmationDays);
  days->addStretch();
  rows->addLayout(days);
  auto* texts = new QHBoxLayout;
  texts->addWidget(new QLabel("Confirmation texts:", GroupBox4));
  texts->addWidget(EditConfirmSubscribe);
  texts->addWidget(EditConfirmUnsubscribe);
  texts->addStretch();
  rows->addLayout(texts);
  auto* bounces = new QHBoxLayout;
  bounces->addWidget(HandleBounces);
  bounces->addStretch();
  auto* limit_label = new QLabel("Failures Before Removal", GroupBox4);
  limit_label->setBuddy(BounceLimit);
  bounces->addWidget(limit_label);
  bounces->addWidget(BounceLimit);
  rows->addLayout(bounces);

  // Each of the three check boxes recomputes which controls are enabled whenever it toggles.
  connect(ConfirmSubscriptions, &QCheckBox::toggled, this, [this] { SafetyChecksChange(); });
  connect(ConfirmUnsubscriptions, &QCheckBox::toggled, this, [this] { SafetyChecksChange(); });
  connect(HandleBounces, &QCheckBox::toggled, this, [this] { SafetyChecksChange(); });
  // A list name that cannot be a folder raises: shown, never let out of the slot.
  connect(EditConfirmSubscribe, &QPushButton::clicked, this,
          [this] { ui::Guarded(this, [&] { EditConfirmationText(false); }); });
  connect(EditConfirmUnsubscribe, &QPushButton::clicked, this,
          [this] { ui::Guarded(this, [&] { EditConfirmationText(true); }); });
  // Run once at creation: with all three boxes unchecked, the days field, both text buttons and
  // the limit start disabled.
  SafetyChecksChange();
}

// Reads the controls into a fresh TListSafety; ShowSafety below fills them from one.
TListSafety TOptionsForm::EditedSafety() const {
  TListSafety s;
  s.confirm_subscriptions = ConfirmSubscriptions->isChecked();
  s.confirm_unsubscriptions = ConfirmUnsubscriptions->isChecked();
  s.confirmation_days = ConfirmationDays->value();
  s.handle_bounces = HandleBounces->isChecked();
  s.bounce_limit = BounceLimit->value();
  return s;
}

// setChecked emits toggled only when the state changes, and that signal reruns SafetyChecksChange,
// so enablement follows what is shown. setValue clamps to the spin range, so a stored
// confirmation_days of 0 shows as 1, and EditedSafety then returns 1.
void TOptionsForm::ShowSafety(const TListSafety& s) {
  ConfirmSubscriptions->setChecked(s.confirm_subscriptions);
  ConfirmUnsubscriptions->setChecked(s.confirm_unsubscriptions);
  ConfirmationDays->setValue(s.confirmation_days);
  HandleBounces->setChecked(s.handle_bounces);
  BounceLimit->setValue(s.bounce_limit);
}

// The days field serves both kinds of confirmation, and each text button serves only its own. For
// example, with only unsubscriptions confirmed, the days field and EditConfirmUnsubscribe are
// enabled and EditConfirmSubscribe is disabled.
void TOptionsForm::SafetyChecksChange() {
  const bool confirming = ConfirmSubscriptions->isChecked() || ConfirmUnsubscriptions->isChecked();
  ConfirmationDays->setEnabled(confirming);
  EditConfirmSubscribe->setEnabled(ConfirmSubscriptions->isChecked());
  EditConfirmUnsubscribe->setEnabled(ConfirmUnsubscriptions->isChecked());
  BounceLimit->setEnabled(HandleBounces->isChecked());
}

// In help mode a click shows this button's help text instead of opening an editor. An empty list
// name returns without doing anything.
void TOptionsForm::EditConfirmationText(bool unsubscribe) {
  if (InHelpMode()) {
    callhelp(kConfirmationTextHelp);
    return;
  }
  const std::string list = ListName();
  if (list.empty()) return;
  CheckListName(list);
  // The editor would make an empty file, which the watcher would then send
  // as it stands: the owner starts from the text the watcher sends without one.
  const std::string file = unsubscribe ? datafolder::ConfirmUnsubscribeText(data_folder_, list)
                                       : datafolder::ConfirmSubscribeText(data_folder_, list);
  // A default text is written only when no file exists, so an owner's earlier edits are never
  // overwritten. The list folder is created first so the atomic write has a directory to go into.
  if (!platform::FileExists(file)) {
    platform::CreateDir(datafolder::ListFolder(data_folder_, list));
    platform::WriteFileAtomic(file, DefaultConfirmationText(unsubscribe));
  }
  platform::OpenWithShell("notepad",
                          unsubscribe ? datafolder::ConfirmUnsubscribeForEditor(data_folder_, list)
                                      : datafolder::ConfirmSubscribeForEditor(data_folder_, list),
                          datafolder::ListsFolder(data_folder_), 1);
}

}  // namespace settings
