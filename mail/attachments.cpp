/*
 * Builds, copies and stores attachments and their owning list. An item takes its content type and
 * transfer encoding from its file name, AddFile fills its bytes from disk, and the property
 * methods save and restore each item's name, type and encoding but never its data. Reading calls
 * SetFileName first and SetContentType after, so the stored type replaces the one looked up from
 * the name, and SetEncoding then replaces the encoding that SetFileName picked.
 */
#include "mail/attachments.h"

#include "mail/mime_types.h"
#include "mail/properties.h"
#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/text.h"

namespace mail {

// Any value outside the three enumerators also answers "7bit".
const char* AttEncodingName(TmsAttEncoding encoding) {
  switch (encoding) {
    case aeBase64:
      return "Base64";
    case aeQuotedPrintable:
      return "Quoted-Printable";
    case ae7Bit:
    default:
      return "7bit";
  }
}

// A path with neither separator comes back whole; a path ending in a separator, such as "dir/",
// gives an empty name.
std::string FileNamePart(std::string_view file_name) {
  size_t slash = file_name.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? file_name : file_name.substr(slash + 1));
}

void TmsAttItem::SetFileName(std::string_view name) {
  file_name_ = platform::CutShortString(name);
  // An empty name leaves the earlier content type and encoding as they were.
  if (file_name_.empty()) return;
  SetContentType(MimeTypeOfFile(file_name_));
  // Comparing upper-cased text means the looked-up type matches in any ASCII case, so "Text/HTML"
  // also picks quoted-printable.
  std::string upper = platform::UpperCaseAscii(content_type_);
  if (upper == "TEXT/PLAIN" || upper == "TEXT/RTF" || upper == "TEXT/HTML")
    encoding_ = aeQuotedPrintable;
  else if (upper == "MESSAGE/RFC822")
    encoding_ = ae7Bit;
  else
    encoding_ = aeBase64;
}

void TmsAttItem::SetContentType(std::string_view type) { content_type_ = platform::CutShortString(type); }

void TmsAttItem::Assign(const TmsAttItem& source) {
  if (&source == this) return;
  data_.Clear();
  // Only a non-empty source is written. The position is reset afterwards so that readers of the
  // copy start at its first byte.
  if (source.data_.Size() > 0) data_.WriteBuffer(source.data_.Memory(), source.data_.Size());
  data_.SetPosition(0);
  file_name_ = source.file_name_;
  content_type_ = source.content_type_;
  encoding_ = source.encoding_;
}

TmsAttItem& TmsAttList::Items(int index) const {
  if (index < 0 || index >= Count())
    throw platform::EListError("List index out of bounds (" + std::to_string(index) + ")");
  return *items_[static_cast<size_t>(index)];
}

int TmsAttList::Add(std::unique_ptr<TmsAttItem> item) {
  items_.push_back(std::move(item));
  return Count() - 1;
}

int TmsAttList::AddFile(const std::string& file_name) {
  auto item = std::make_unique<TmsAttItem>();
  item->SetFileName(file_name);
  // The name is kept as given, while the bytes come from the native form of the path. If loading
  // throws, the unique_ptr frees the item and the list stays unchanged.
  item->Data().LoadFromFile(platform::NativePath(file_name));
  return Add(std::move(item));
}

void TmsAttList::Delete(int index) {
  // Items throws EListError for a bad index before erase could be handed an invalid iterator.
  Items(index);  // range check
  items_.erase(items_.begin() + index);
}

void TmsAttList::Clear() {
  while (!items_.empty()) items_.pop_back();
}

void TmsAttList::Assign(const TmsAttList& source) {
  if (&source == this) return;
  Clear();
  // Each item goes through TmsAttItem's copy constructor, so its data bytes are duplicated, not
  // shared.
  for (const auto& item : source.items_) Add(std::make_unique<TmsAttItem>(*item));
}

void TmsAttList::WriteProperties(TPropertyWriter& writer) const {
  if (items_.empty()) return;
  writer.WriteListBegin("Items");
  for (const auto& item : items_) {
    writer.WriteString(item->FileName());
    writer.WriteString(item->ContentType());
    writer.WriteInteger(item->Encoding());
  }
  writer.WriteListEnd();
}

void TmsAttList::ReadProperties(TPropertyReader& reader) {
  Clear();
  if (!reader.FindList("Items")) return;
  while (!reader.EndOfList()) {
    auto item = std::make_unique<TmsAttItem>();
    item->SetFileName(reader.ReadString());
    item->SetContentType(reader.ReadString());
    // Only 0 to 2 pass this test. Any other value stops reading with the exception, and the items
    // added before it stay in the list.
    int64_t encoding = reader.ReadInteger();
    if (encoding < ae7Bit || encoding > aeQuotedPrintable)
      throw platform::EInOutError("Invalid property text: attachment encoding " + std::to_string(encoding));
    item->SetEncoding(static_cast<TmsAttEncoding>(encoding));
    Add(std::move(item));
  }
  reader.ReadListEnd();
}

}  // namespace mail
