/*
 * Parses Internet message text into a tree of MimeEntity nodes and walks its leaves. The text is
 * split into lines the way the line stream splits them. TreeReader then reads a header block, and
 * either splits a multipart body at its boundary lines into child entities or decodes the body by
 * its transfer encoding. The decoded data of an embedded message is parsed again as a child.
 * kMaxMimeDepth caps the depth and kMaxMimeEntities caps the number of entities, counted by one
 * reader per parse.
 */
#include "mail/mime_tree.h"

#include "mail/errors.h"
#include "mail/part_data.h"
#include "platform/exceptions.h"

namespace mail {

namespace {

enum class LineKind { Data, Boundary, Closing };

// With boundary xyz, "--xyz  " is a Boundary line, "--xyz--" is a Closing line, and "--xyzz" is
// Data.
LineKind KindOf(const std::string& line, const std::string& delimiter) {
  if (line.size() < delimiter.size() || line.compare(0, delimiter.size(), delimiter) != 0) return LineKind::Data;
  const std::string_view rest = TrimRightBlanks(std::string_view(line).substr(delimiter.size()));
  if (rest.empty()) return LineKind::Boundary;
  if (rest == "--") return LineKind::Closing;
  return LineKind::Data;
}

// Lines as the decoder's line source reads them: ended by CR LF, LF or CR,
// a last line without a break included.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end;
    // CR LF counts as one break, and a lone CR or LF as one each, so "a\r\nb\rc" gives a, b and c.
    // Empty lines between breaks are kept, but a break at the very end adds no empty line.
    if (pos < text.size()) pos += text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
  }
  return lines;
}

class TreeReader {
 public:
  // Headers run up to the first empty line, which is consumed. A line that is neither a header
  // field nor a continuation of one ends the headers without being consumed, so it starts the
  // body.
  MimeEntity Entity(std::vector<std::string> lines, bool at_boundary, int depth, const char* default_type) {
    MimeEntity e;
    size_t i = 0;
    while (i < lines.size()) {
      const std::string& l = lines[i];
      if (l.empty()) {
        ++i;
        break;
      }
      // A continuation line counts only after a first field, so an indented first line opens the
      // body.
      if (!IsHeaderField(l) && !(IsContinuationLine(l) && !e.headers.Empty())) break;
      e.headers.Add(l);
      ++i;
    }
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(i));
    Body(e, lines, at_boundary, depth, default_type);
    return e;
  }

  void Body(MimeEntity& e, std::vector<std::string>& lines, bool at_boundary, int depth, const char* default_type) {
    // Each call counts one entity toward kMaxMimeEntities, including the root.
    ++entities_;
    const std::string content_type = GetHeaderValue(e.headers, "Content-Type");
    // Without a Content-Type, the parent's default applies: text/plain, or message/rfc822 inside a
    // digest.
    e.type = content_type.empty() ? default_type : PartType(e.headers);
    // A multipart at the depth cap, or one without usable boundary lines, falls through and is
    // decoded as a single leaf.
    if (depth < kMaxMimeDepth && e.IsMultipart() && Parts(e, content_type, lines, at_boundary, depth)) return;
    e.data = Decode(e.headers, lines, at_boundary);
    // The decoded bytes of an embedded message are parsed again as a child one level deeper, read
    // as not ending at a boundary.
    if (depth < kMaxMimeDepth && e.IsMessage() && entities_ < kMaxMimeEntities)
      e.parts.push_back(Entity(SplitLines(e.data), false, depth + 1, "text/plain"));
  }

 private:
  // False when the body holds no boundary line: the multipart is then read
  // as a leaf.
  bool Parts(MimeEntity& e, const std::string& content_type, std::vector<std::string>& lines, bool at_boundary,
             int depth) {
    const std::string boundary = GetParamValue("boundary", content_type);
    if (boundary.empty()) return false;
    const std::string delimiter = "--" + boundary;
    std::vector<std::string> part;
    bool in_part = false;
    bool seen_boundary = false;
    for (auto& line : lines) {
      const LineKind kind = KindOf(line, delimiter);
      if (kind == LineKind::Data) {
        // Lines before the first boundary, the preamble, are dropped because in_part starts false.
        if (in_part) part.push_back(std::move(line));
        continue;
      }
      if (in_part) Add(e, std::move(part), true, depth);
      part.clear();
      in_part = kind == LineKind::Boundary;
      seen_boundary = seen_boundary || in_part;
      // A closing line that comes before any boundary returns false, so the body is read as a
      // leaf.
      if (kind == LineKind::Closing) return seen_boundary;  // the epilogue is no part
    }
    if (!in_part) return false;
    // No closing line: the last part runs to the end of the text.
    Add(e, std::move(part), at_boundary, depth);
    return true;
  }

  void Add(MimeEntity& e, std::vector<std::string> part, bool at_boundary, int depth) {
    // Once the cap is reached, further parts are left out without an error.
    if (entities_ >= kMaxMimeEntities) return;
    const char* child_type = e.type == "multipart/digest" ? "message/rfc822" : "text/plain";
    e.parts.push_back(Entity(std::move(part), at_boundary, depth + 1, child_type));
  }

  static std::string Decode(const TmsHeaders& headers, const std::vector<std::string>& lines, bool at_boundary) {
    bool uuencoded = false;
    switch (TransferEncodingOf(headers, uuencoded)) {
      case aeBase64: {
        std::string data;
        try {
          // A platform exception from decoding becomes a parser error with the attachment-decode
          // code, while a parser error passes through unchanged.
          for (const auto& line : lines) DecodeBase64Line(data, line, uuencoded);
        } catch (const EMessageParserError&) {
          throw;
        } catch (const platform::Exception&) {
          throw EMessageParserError(kAttachmentDecodeError);
        }
        return data;
      }
      case aeQuotedPrintable:
        return DecodeQPLines(lines, at_boundary);
      default:
        return JoinLines(lines, at_boundary);
    }
  }

  int entities_ = 0;
};

void VisitLeaves(const MimeEntity& e, std::vector<std::string>& path,
                 const std::function<void(const MimeEntity&, const std::vector<std::string>&)>& visit) {
  // Entities that are not multipart are leaves, including a message entity with a parsed child; a
  // multipart with no parts is visited as a leaf too.
  if (!e.IsMultipart() || e.parts.empty()) {
    visit(e, path);
    return;
  }
  // For a text part in multipart/alternative inside multipart/mixed, path is {multipart/mixed,
  // multipart/alternative}; each type is pushed before its children and popped after them.
  path.push_back(e.type);
  for (const auto& part : e.parts) VisitLeaves(part, path, visit);
  path.pop_back();
}

}  // namespace

MimeEntity ReadMimeTree(std::string_view text) {
  std::vector<std::string> lines = SplitLines(text);
  // A mailbox file's "From " separator line comes before the header block.
  if (!lines.empty() && lines[0].rfind("From ", 0) == 0 && !IsHeaderField(lines[0])) lines.erase(lines.begin());
  return TreeReader().Entity(std::move(lines), false, 0, "text/plain");
}

MimeEntity ReadMimeBody(const TmsHeaders& headers, const std::vector<std::string>& body_lines, bool at_boundary) {
  MimeEntity e;
  e.headers = headers;
  // Copied, because Body moves lines out of the vector it is given.
  std::vector<std::string> lines = body_lines;
  // The caller already holds the headers, so only the body is parsed, with its own entity count
  // starting from zero.
  TreeReader().Body(e, lines, at_boundary, 0, "text/plain");
  return e;
}

void ForEachLeaf(const MimeEntity& root,
                 const std::function<void(const MimeEntity& leaf, const std::vector<std::string>& path)>& visit) {
  std::vector<std::string> path;
  VisitLeaves(root, path, visit);
}

}  // namespace mail
