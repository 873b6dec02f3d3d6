#include "mail/address.h"

#include "mail/properties.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace mail {

namespace {
TMailAddressEditor g_editor = nullptr;
}  // namespace

void SetMailAddressEditor(TMailAddressEditor editor) { g_editor = editor; }

TmsMailAddress::TmsMailAddress(std::string_view address, std::string_view name) {
  SetAddress(address);
  SetName(name);
}

void TmsMailAddress::SetName(std::string_view name) { name_ = platform::CutShortString(name); }
void TmsMailAddress::SetAddress(std::string_view address) { address_ = platform::CutShortString(address); }

void TmsMailAddress::Assign(const TmsMailAddress& source) {
  name_ = source.name_;
  address_ = source.address_;
}

void TmsMailAddress::Clear() {
  name_.clear();
  address_.clear();
}

bool TmsMailAddress::Edit() {
  if (!g_editor) return false;
  TmsMailAddress copy(*this);
  if (!g_editor(copy)) return false;
  Assign(copy);
  return true;
}

TmsMailAddress& TmsAddressList::Items(int index) const {
  if (index < 0 || index >= Count())
    throw platform::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return *items_[static_cast<size_t>(index)];
}

int TmsAddressList::Add(std::unique_ptr<TmsMailAddress> address) {
  items_.push_back(std::move(address));
  return Count() - 1;
}

int TmsAddressList::AddAddress(std::string_view address, std::string_view name) {
  return Add(std::make_unique<TmsMailAddress>(address, name));
}

void TmsAddressList::Delete(int index) {
  Items(index);  // range check
  items_.erase(items_.begin() + index);
}

void TmsAddressList::Clear() {
  while (!items_.empty()) items_.pop_back();
}

void TmsAddressList::Assign(const TmsAddressList& source) {
  if (&source == this) return;
  Clear();
  for (const auto& a : source.items_) Add(std::make_unique<TmsMailAddress>(*a));
}

void TmsAddressList::WriteProperties(TPropertyWriter& writer) const {
  if (items_.empty()) return;
  writer.WriteListBegin("Items");
  for (const auto& a : items_) {
    writer.WriteString(a->Name());
    writer.WriteString(a->Address());
  }
  writer.WriteListEnd();
}

void TmsAddressList::ReadProperties(TPropertyReader& reader) {
  Clear();
  if (!reader.FindList("Items")) return;
  while (!reader.EndOfList()) {
    std::string name = reader.ReadString();
    std::string address = reader.ReadString();
    AddAddress(address, name);
  }
  reader.ReadListEnd();
}

std::string Unquote(std::string_view text) {
  std::string s = platform::TrimBlanks(text);
  size_t b = 0, e = s.size();
  while (b < e && s[b] == '"') ++b;
  while (e > b && s[e - 1] == '"') --e;
  return s.substr(b, e - b);
}

namespace {

// The '<' that opens the mailbox. The mailbox ends a name-addr form, so it
// is the last bracket pair outside quotes: a name holding "<eve@x>" (quoted,
// or written in encoded words that are decoded before parsing) cannot stand
// in for the real mailbox after it. A quote left open hides nothing: then
// the last '<' of all counts. A '<' with no '>' after it raises, as before.
size_t OpenBracket(std::string_view text) {
  bool quoted = false;
  size_t found = std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == '<' && !quoted) {
      found = i;
    }
  }
  if (quoted || found == std::string_view::npos) found = text.rfind('<');
  return found;
}

// The display name before (and after) the brackets: one quoted string loses
// its quotes and escapes; anything else its end quotes, as Unquote does.
std::string NameText(std::string_view rest) {
  const std::string s = platform::TrimBlanks(rest);
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
    std::string out;
    size_t i = 1;
    for (; i + 1 < s.size(); ++i) {
      if (s[i] == '\\' && i + 2 < s.size()) {
        out += s[++i];
      } else if (s[i] == '"') {
        break;
      } else {
        out += s[i];
      }
    }
    if (i + 1 == s.size()) return out;
  }
  return Unquote(rest);
}

}  // namespace

void ParseAddress(std::string_view text, TmsMailAddress& address) {
  size_t lt = OpenBracket(text);
  if (lt != std::string_view::npos) {
    size_t gt = text.find('>', lt);
    if (gt == std::string_view::npos) throw platform::Exception("Unable to parse email address");
    std::string rest(text.substr(0, lt));
    rest += text.substr(gt + 1);
    address.SetAddress(Unquote(text.substr(lt + 1, gt - lt - 1)));
    address.SetName(NameText(rest));
    return;
  }
  size_t paren = text.find('(');
  if (paren != std::string_view::npos) {
    // The comment is the display name. Only a closing parenthesis is taken
    // off its end, so a comment that lacks one keeps all of its text.
    std::string comment = platform::TrimBlanks(text.substr(paren + 1));
    if (!comment.empty() && comment.back() == ')') comment.pop_back();
    address.SetAddress(Unquote(text.substr(0, paren)));
    address.SetName(Unquote(comment));
    return;
  }
  address.SetAddress(text);
  address.SetName("");
}

void SplitAddress(std::string_view text, std::string& address, std::string& name) {
  TmsMailAddress a;
  ParseAddress(text, a);
  address = a.Address();
  name = a.Name();
}

}  // namespace mail
