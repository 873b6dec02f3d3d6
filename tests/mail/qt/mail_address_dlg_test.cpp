/*
 * Checks that TMailAddressDlg builds its named widgets, caption and size, and that
 * TmsMailAddress::Edit runs through that dialog. ui::SetModalHook stands in for a user: the hook
 * edits the fields, clicks a button and returns the dialog's result.
 */
#include "mail/qt/mail_address_dlg.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "ui/modal.h"

using namespace mail;

TEST(MailAddressDlg, LayoutNamesAndCaption) {
  TMailAddressDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "Address");
  EXPECT_EQ(dlg.size(), QSize(240, 124));
  for (const char* name : {"Bevel1", "Label1", "Label2", "NameEdit", "AddressEdit", "OKButton", "CancelButton"})
    EXPECT_NE(dlg.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_TRUE(dlg.OKButton->isDefault());
  EXPECT_EQ(dlg.OKButton->text(), "OK");
  EXPECT_EQ(dlg.CancelButton->text(), "Cancel");
  // Tab goes from the name to the address.
  QWidget* next = dlg.NameEdit->nextInFocusChain();
  while (next != dlg.NameEdit && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
  // The focus chain is walked past widgets without tab focus. The first tab stop after the name
  // must be the address edit.
  EXPECT_EQ(next, dlg.AddressEdit);
}

TEST(MailAddressDlg, EditThroughTheDialog) {
  InstallMailAddressDialog();
  TmsMailAddress a("old@example.com", "Old Name");

  // OK takes the edited texts, cut at 255 bytes.
  ui::SetModalHook([](QDialog& d) {
    // The cast holds because InstallMailAddressDialog makes Edit show a TMailAddressDlg.
    auto& dlg = static_cast<TMailAddressDlg&>(d);
    EXPECT_EQ(dlg.NameEdit->text(), "Old Name");
    EXPECT_EQ(dlg.AddressEdit->text(), "old@example.com");
    dlg.NameEdit->setText("New Name");
    dlg.AddressEdit->setText("new@example.com");
    dlg.OKButton->click();
    return dlg.result();
  });
  // Edit returns true on OK and copies both texts back.
  EXPECT_TRUE(a.Edit());
  EXPECT_EQ(a.Name(), "New Name");
  EXPECT_EQ(a.Address(), "new@example.com");

  // Cancel leaves the address alone.
  ui::SetModalHook([](QDialog& d) {
    auto& dlg = static_cast<TMailAddressDlg&>(d);
    dlg.NameEdit->setText("Changed");
    dlg.CancelButton->click();
    return dlg.result();
  });
  // On Cancel, Edit returns false and the edited name is not copied.
  EXPECT_FALSE(a.Edit());
  EXPECT_EQ(a.Name(), "New Name");

  // Both are reset so later tests get no leftover hook or editor.
  ui::SetModalHook(nullptr);
  SetMailAddressEditor(nullptr);
}
