// Attachments: one file's bytes with its name, type and transfer encoding,
// and the owning list a message keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams.h"

namespace mail {

class TPropertyWriter;
class TPropertyReader;

// Transfer encoding of one attachment (stored as one byte).
enum TmsAttEncoding : uint8_t { ae7Bit, aeBase64, aeQuotedPrintable };

// The Content-Transfer-Encoding name: "7bit", "Base64", "Quoted-Printable".
const char* AttEncodingName(TmsAttEncoding encoding);

// The last component of a path ('/' or '\' separated): the only part of a
// file name ever written into a message.
std::string FileNamePart(std::string_view file_name);

class TmsAttItem {
 public:
  TmsAttItem() = default;
  TmsAttItem(const TmsAttItem& other) { Assign(other); }
  TmsAttItem& operator=(const TmsAttItem& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  virtual ~TmsAttItem() = default;

  platform::TMemoryStream& Data() { return data_; }
  const platform::TMemoryStream& Data() const { return data_; }

  const std::string& FileName() const { return file_name_; }
  // Stores the name (cut to 255 bytes); a non-empty name also sets
  // ContentType from its extension and Encoding from that type:
  // text/plain, text/rtf and text/html quoted-printable, message/rfc822 7bit,
  // everything else Base64.
  void SetFileName(std::string_view name);
  const std::string& ContentType() const { return content_type_; }
  void SetContentType(std::string_view type);
  TmsAttEncoding Encoding() const { return encoding_; }
  void SetEncoding(TmsAttEncoding encoding) { encoding_ = encoding; }

  // Copies data, type, encoding and name (without a type look-up).
  void Assign(const TmsAttItem& source);

 private:
  platform::TMemoryStream data_;
  std::string file_name_;
  std::string content_type_;
  TmsAttEncoding encoding_ = ae7Bit;
};

class TmsAttList {
 public:
  TmsAttList() = default;
  TmsAttList(const TmsAttList& other) { Assign(other); }
  TmsAttList& operator=(const TmsAttList& other) {
    if (this != &other) Assign(other);
    return *this;
  }

  int Count() const { return static_cast<int>(items_.size()); }
  // platform::EListError outside 0..Count-1.
  TmsAttItem& Items(int index) const;
  TmsAttItem& operator[](int index) const { return Items(index); }

  // Takes ownership; returns the new index.
  int Add(std::unique_ptr<TmsAttItem> item);
  // A new item named after the file, its data read from it (a missing file
  // raises platform::EInOutError and adds nothing); returns its index.
  int AddFile(const std::string& file_name);
  void Delete(int index);
  void Clear();
  // Deep copy, data included.
  void Assign(const TmsAttList& source);

  // The stored "Items" property (name, type, encoding per item; never the
  // data), written only when there are items. Reading clears the list first.
  void WriteProperties(TPropertyWriter& writer) const;
  void ReadProperties(TPropertyReader& reader);

 private:
  std::vector<std::unique_ptr<TmsAttItem>> items_;
};

}  // namespace mail
