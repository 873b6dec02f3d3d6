/*
 * Maps a file name to a MIME type by its extension, which is the text after the last dot of the
 * name following its last slash or backslash, compared in lower case. The built-in table is
 * checked first, then a table read from /etc/mime.types. Both tables are function-local statics,
 * so each is built once, on its first use. A name without an extension, or an extension found in
 * neither table, gives "application/octet-stream".
 */
#include "mail/mime_types.h"

#include <fstream>
#include <map>
#include <sstream>

#include "platform/text.h"

namespace mail {

namespace {

using TypeTable = std::map<std::string, std::string>;

// The types users of a newsletter attach most; these win over the system's
// table so that the same file gets the same type on every machine.
const TypeTable& BuiltInTypes() {
  static const TypeTable table = {
      {"txt", "text/plain"},
      {"text", "text/plain"},
      {"htm", "text/html"},
      {"html", "text/html"},
      {"rtf", "text/rtf"},
      {"csv", "text/csv"},
      {"css", "text/css"},
      {"xml", "text/xml"},
      {"eml", "message/rfc822"},
      {"gif", "image/gif"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"png", "image/png"},
      {"bmp", "image/bmp"},
      {"tif", "image/tiff"},
      {"tiff", "image/tiff"},
      {"ico", "image/x-icon"},
      {"svg", "image/svg+xml"},
      {"pdf", "application/pdf"},
      {"zip", "application/zip"},
      {"gz", "application/gzip"},
      {"doc", "application/msword"},
      {"xls", "application/vnd.ms-excel"},
      {"ppt", "application/vnd.ms-powerpoint"},
      {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"odt", "application/vnd.oasis.opendocument.text"},
      {"js", "application/javascript"},
      {"json", "application/json"},
      {"wav", "audio/wav"},
      {"mp3", "audio/mpeg"},
      {"mid", "audio/midi"},
      {"mpg", "video/mpeg"},
      {"mpeg", "video/mpeg"},
      {"avi", "video/x-msvideo"},
      {"mp4", "video/mp4"},
      {"exe", "application/octet-stream"},
  };
  return table;
}

const TypeTable& SystemTypes() {
  // Runs once. When the file is missing or unreadable, the loop reads nothing and the table stays
  // empty, so every lookup falls through to the octet-stream default. Each line names a type and
  // then its extensions, and emplace keeps the first type seen for an extension.
  static const TypeTable table = [] {
    TypeTable t;
    std::ifstream in("/etc/mime.types");
    std::string line;
    while (std::getline(in, line)) {
      // Only a '#' in the first column marks a comment line; a line with leading blanks is read as
      // data.
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string type, ext;
      // A line of blanks alone has no word and is skipped.
      if (!(words >> type)) continue;
      while (words >> ext) t.emplace(platform::LowerCaseAscii(ext), type);
    }
    return t;
  }();
  return table;
}

}  // namespace

std::string MimeTypeOfFile(std::string_view file_name) {
  // Both separators are accepted, so the dot is searched for in the base name only. For
  // "C:\Mail\Report.PDF" the base is "Report.PDF" and the extension is "pdf", giving
  // application/pdf. For "dir.d/file" there is no extension.
  size_t slash = file_name.find_last_of("/\\");
  std::string_view base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  size_t dot = base.rfind('.');
  // A trailing dot ("name.") counts as no extension. A leading one (".profile") gives the
  // extension "profile".
  if (dot == std::string_view::npos || dot + 1 == base.size()) return "application/octet-stream";
  std::string ext = platform::LowerCaseAscii(base.substr(dot + 1));
  auto it = BuiltInTypes().find(ext);
  if (it != BuiltInTypes().end()) return it->second;
  auto sys = SystemTypes().find(ext);
  if (sys != SystemTypes().end() && !sys->second.empty()) return sys->second;
  return "application/octet-stream";
}

}  // namespace mail
