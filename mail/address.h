// Mail addresses: one display name with its mailbox, the owning list a
// message keeps for To, CC and BCC, and the parser of the header forms
// `"Name" <box@host>`, `<box@host>`, `box@host (Name)` and `box@host`.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mail {

class TPropertyWriter;
class TPropertyReader;

class TmsMailAddress {
 public:
  TmsMailAddress() = default;
  TmsMailAddress(std::string_view address, std::string_view name);
  TmsMailAddress(const TmsMailAddress&) = default;
  TmsMailAddress& operator=(const TmsMailAddress&) = default;
  virtual ~TmsMailAddress() = default;

  // Both are cut to 255 bytes when stored (never inside a UTF-8 sequence).
  const std::string& Name() const { return name_; }
  void SetName(std::string_view name);
  const std::string& Address() const { return address_; }
  void SetAddress(std::string_view address);

  void Assign(const TmsMailAddress& source);
  void Clear();
  // Shows the address dialog the GUI programs registered (see
  // SetMailAddressEditor). OK assigns the edited copy back and returns true;
  // Cancel, or no dialog registered, leaves the address as it was.
  virtual bool Edit();

 private:
  std::string name_;
  std::string address_;
};

// The dialog behind TmsMailAddress::Edit: edits a copy and answers true for
// OK. The mail library has no windows; the programs register theirs.
using TMailAddressEditor = bool (*)(TmsMailAddress& copy);
void SetMailAddressEditor(TMailAddressEditor editor);

// An ordered list that owns its addresses; duplicates allowed, never sorted.
class TmsAddressList {
 public:
  TmsAddressList() = default;
  TmsAddressList(const TmsAddressList& other) { Assign(other); }
  TmsAddressList& operator=(const TmsAddressList& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  int Count() const { return static_cast<int>(items_.size()); }
  // platform::EListError outside 0..Count-1.
  TmsMailAddress& Items(int index) const;
  TmsMailAddress& operator[](int index) const { return Items(index); }

  // Takes ownership; returns the new index.
  int Add(std::unique_ptr<TmsMailAddress> address);
  // A new entry; note the order: the mailbox first, then the display name.
  int AddAddress(std::string_view address, std::string_view name = "");
  void Delete(int index);
  void Clear();
  void Assign(const TmsAddressList& source);

  // The stored "Items" property: written only when the list has entries, as
  // name and address pairs. Reading clears the list first.
  void WriteProperties(TPropertyWriter& writer) const;
  void ReadProperties(TPropertyReader& reader);

 private:
  std::vector<std::unique_ptr<TmsMailAddress>> items_;
};

// Trims blanks, then strips every leading and every trailing double quote.
std::string Unquote(std::string_view text);

// Fills address from one header form (no lists: split at commas before).
// The mailbox is the last <...> outside double quotes, so a display name
// cannot bring one of its own. A '<' without a later '>' raises
// platform::Exception "Unable to parse email address" and leaves address
// unchanged.
void ParseAddress(std::string_view text, TmsMailAddress& address);
// ParseAddress into a temporary and hands back its parts.
void SplitAddress(std::string_view text, std::string& address, std::string& name);

}  // namespace mail
