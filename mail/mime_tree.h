// A message read as the tree of its MIME entities: every part of nested
// multiparts is reachable, and an attached message (message/rfc822) is read
// as a message of its own. The flat decoder (Body + Attachments) takes the
// leaves of nested multiparts from here.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/headers.h"

namespace mail {

struct MimeEntity {
  TmsHeaders headers;
  // Bare and in lower case: the declared type, "text/plain" when none is
  // declared or it has no subtype; in a multipart/digest, "message/rfc822".
  std::string type;
  // A leaf's bytes after its transfer encoding; for message/rfc822 the
  // attached message's text; empty for a multipart.
  std::string data;
  // A multipart's parts in order; for message/rfc822 the message it holds.
  std::vector<MimeEntity> parts;

  bool IsMultipart() const { return type.rfind("multipart/", 0) == 0; }
  bool IsMessage() const { return type == "message/rfc822" || type == "message/global"; }
};

// Entities nested deeper than this (multiparts and attached messages alike)
// stay leaves with their raw text, and a tree holds at most kMaxMimeEntities:
// the bounds that keep a hostile message's reading cheap.
constexpr int kMaxMimeDepth = 12;
constexpr int kMaxMimeEntities = 10000;

// Reads a whole entity: header block, then body. The header block ends at
// an empty line or at the first line that is no header field (that line
// begins the body). A multipart without its boundary in the body is a leaf
// with the body as it is; one without its closing line ends with the text.
// Raises EMessageParserError when Base64 or uuencoded data cannot be read.
MimeEntity ReadMimeTree(std::string_view text);

// Reads the body of an entity whose header block is read already; a part
// that ended at a boundary line gives up the line break before it.
MimeEntity ReadMimeBody(const TmsHeaders& headers, const std::vector<std::string>& body_lines, bool at_boundary);

// Calls visit for every leaf in order: the entities that are no multipart
// (an attached message is one leaf; its own parts are under it), each with
// the multipart types on the way down to it, outermost first.
void ForEachLeaf(const MimeEntity& root,
                 const std::function<void(const MimeEntity& leaf, const std::vector<std::string>& path)>& visit);

}  // namespace mail
