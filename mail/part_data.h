// What the flat decoder and the MIME tree reader share about one part: how
// a header block ends, the part's type and file name, and the decoding of
// its lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mail/attachments.h"
#include "mail/headers.h"

namespace mail {

// A header field line ("Name: value", blanks allowed before the colon),
// whose name is printable ASCII without a colon. Readers end a header block
// at the first line that is neither such a line nor a continuation.
bool IsHeaderField(std::string_view line);
bool IsContinuationLine(std::string_view line);

// The bare type of a part in lower case: the declared one, or "text/plain"
// when none is declared or it has no subtype (RFC 2045, 5.2).
std::string PartType(const platform::TStringList& headers);

// The file name the part gives: filename= of Content-Disposition, else
// name= of Content-Type, its encoded words decoded; empty when neither.
std::string PartFileName(const platform::TStringList& headers);

// The transfer encoding named by Content-Transfer-Encoding; uuencoded is
// set for the x-uue forms (read line by line, stored as Base64).
TmsAttEncoding TransferEncodingOf(const platform::TStringList& headers, bool& uuencoded);

// Names and types an attachment read from a part: the given name when the
// part gives none, the declared type kept whatever the name's extension
// (guessed from the extension only when no type is declared).
void DescribeAttachment(const platform::TStringList& headers, const std::string& default_name,
                        TmsAttEncoding encoding, TmsAttItem& item);

// A part's lines decoded. Lines end in CR LF in the result; a part that
// ended at a boundary line gives up the line break before it.
std::string JoinLines(const std::vector<std::string>& lines, bool drop_last_break);
std::string DecodeQPLines(const std::vector<std::string>& lines, bool drop_last_break);

// Base64 or uuencoded lines appended to data (blank lines, and begin and end
// lines of uuencoding, skipped). Raises platform::Exception on bad data.
void DecodeBase64Line(std::string& data, std::string_view line, bool uuencoded);

std::string_view TrimRightBlanks(std::string_view s);

// "end" (any case) or a lone "`": the line that ends a uuencoded file.
bool IsUUEndLine(std::string_view line);

}  // namespace mail
