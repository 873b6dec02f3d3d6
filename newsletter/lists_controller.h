// The mailing lists in the window: the settings refresh (UpdateLists) that
// fills the list selector and the " Current Properties " box, and the list
// selection (ComboBox2Change) that loads a list's settings, header and
// subscribers.
#pragma once

#include <string>

class QComboBox;
class QLabel;

namespace newsletter {

class DocumentsController;
class SubscribersController;
class WindowContext;

class ListsController {
 public:
  struct Controls {
    QComboBox* ComboBox2;  // the list selector
    QLabel* Label9;        // list
    QLabel* Label4;        // SMTP server
    QLabel* Label6;        // return address
    QLabel* Label7;        // sender name
  };
  ListsController(WindowContext& context, const Controls& controls, SubscribersController& subscribers,
                  DocumentsController& documents);

  // Re-reads the program options and the list names; the selector's text
  // and the subscribers shown stay as they are.
  void UpdateLists();
  // Selects the list named by the selector's text, or takes back a name
  // that is no list (and changes nothing else).
  void ComboBox2Change();
  // A list picked from the drop-down; the list shown picked again reloads
  // its subscribers from disk.
  void ComboBox2Select(const std::string& picked);
  // Sets the selector's text without selecting (start-up selects once).
  void SetSelectorText(const std::string& text);

  // The settings again, and the subscribers from disk.
  void RefreshSubscriberList1Click();
  void SaveCurrentMailListasDefault1Click();

 private:
  WindowContext& context_;
  Controls c_;
  SubscribersController& subscribers_;
  DocumentsController& documents_;
};

}  // namespace newsletter
