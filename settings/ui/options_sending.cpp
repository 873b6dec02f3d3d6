// The options dialog's " Sending " group: how penwright's send runs of the
// list go out (a message per subscriber, the group size, a pace).
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include "settings/ui/options_form.h"

namespace settings {

void TOptionsForm::CreateSendingGroup() {
  GroupBox5 = new QGroupBox(" Sending ", this);
  GroupBox5->setObjectName("GroupBox5");
  EachSubscriber = new QCheckBox("Each Subscriber Their Own Message", GroupBox5);
  EachSubscriber->setObjectName("EachSubscriber");
  EachSubscriber->setToolTip("One message per subscriber, addressed To them, instead of blind copies or groups");
  auto spin = [&](const char* name, int low, int high, int value, const QString& hint) {
    auto* box = new QSpinBox(GroupBox5);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setValue(value);
    box->setToolTip(hint);
    return box;
  };
  GroupSize = spin("GroupSize", 1, TListPacing::kMaxGroupSize, TListPacing::kDefaultGroupSize,
                   "Subscribers per message when sending in groups");
  MessagesPerMinute = spin("MessagesPerMinute", 0, TListPacing::kMaxMessagesPerMinute, 0,
                           "At most this many messages a minute; the run waits between them");
  // 0 is stored as such and read as no limit: the box says so in words.
  MessagesPerMinute->setSpecialValueText("No limit");

  auto* rows = new QVBoxLayout(GroupBox5);
  rows->setContentsMargins(8, 6, 8, 6);
  rows->setSpacing(3);
  rows->addWidget(EachSubscriber);
  auto* numbers = new QHBoxLayout;
  auto* size_label = new QLabel("Group Size", GroupBox5);
  size_label->setBuddy(GroupSize);
  numbers->addWidget(size_label);
  numbers->addWidget(GroupSize);
  numbers->addStretch();
  auto* rate_label = new QLabel("Messages Per Minute", GroupBox5);
  rate_label->setBuddy(MessagesPerMinute);
  numbers->addWidget(rate_label);
  numbers->addWidget(MessagesPerMinute);
  rows->addLayout(numbers);

  connect(EachSubscriber, &QCheckBox::toggled, this, [this] { SendingChecksChange(); });
  SendingChecksChange();
}

TListPacing TOptionsForm::EditedPacing() const {
  TListPacing p;
  p.each_subscriber = EachSubscriber->isChecked();
  p.group_size = GroupSize->value();
  p.messages_per_minute = MessagesPerMinute->value();
  return p;
}

void TOptionsForm::ShowPacing(const TListPacing& p) {
  EachSubscriber->setChecked(p.each_subscriber);
  GroupSize->setValue(p.group_size);
  MessagesPerMinute->setValue(p.messages_per_minute);
}

// A message per subscriber leaves no groups to size.
void TOptionsForm::SendingChecksChange() { GroupSize->setEnabled(!EachSubscriber->isChecked()); }

}  // namespace settings
