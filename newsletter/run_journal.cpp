/*
 * Keeps the on-disk record of a send run. HeaderText and ServedText turn a RunIdentity and its
 * served entries into escaped "key value" lines. The TRunJournal constructor writes them as one
 * whole file, then holds an append-only descriptor through which Served adds lines and syncs them
 * before returning. ReadRunJournal reads the same lines back through Unescape and ParseNumber, and
 * throws ERunJournalError through Corrupt on anything it cannot take. ContentFingerprint hashes a
 * newsletter as length-prefixed SHA-256 fields, and NotYetServed matches entries by locale
 * collation after trimming blanks.
 */
#include "newsletter/run_journal.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/text.h"

namespace newsletter {

namespace {

// ReadRunJournal demands exactly this text as the first line; any change here makes every journal
// written before it read as corrupt.
constexpr const char kFirstLine[] = "Penwright run journal 1";

// Each byte below 0x20, DEL and '%' becomes '%' plus two upper-case hex digits, so "a%b\n" becomes
// "a%25b%0A" and a value never holds a line break. Bytes from 0x80 up pass unchanged, so UTF-8
// text survives as it is.
std::string Escape(const std::string& value) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (unsigned char c : value) {
    // '%' is escaped too, else Unescape would read a literal "%41" in a subject back as 'A'.
    if (c < 0x20 || c == 0x7F || c == '%') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Accepts both cases although Escape writes only upper case; -1 marks a character that is not hex.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// False when the text holds a byte Escape never writes or a broken %XX.
bool Unescape(const std::string& text, std::string& out) {
  // Any raw control byte is refused, because Escape would have turned it into %XX.
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c != '%') {
      out += static_cast<char>(c);
      continue;
    }
    // A '%' needs two more characters: in "ab%4" with i at 2, i + 2 is 4, equal to the size, so
    // the text is refused instead of read past its end.
    if (i + 2 >= text.size()) return false;
    const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    // "%0A" gives 0 * 16 + 10 = 10, a line feed, restored into the value.
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool ParseNumber(const std::string& text, std::int64_t& out) {
  // At most 18 digits keeps the value below 10^18, well under the int64 maximum, so the loop
  // cannot overflow. Empty text, a sign or a blank is refused.
  if (text.empty() || text.size() > 18) return false;
  out = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  return true;
}

// The marker line comes first, as ReadRunJournal checks it; the other keys may come in any order
// for the reader. started and total are written as plain decimals for ParseNumber.
std::string HeaderText(const RunIdentity& run) {
  return std::string(kFirstLine) + "\n" + "list " + Escape(run.list) + "\n" + "subject " + Escape(run.subject) +
         "\n" + "mode " + Escape(run.mode) + "\n" + "content " + Escape(run.content) + "\n" + "started " +
         std::to_string(run.started) + "\n" + "total " + std::to_string(run.total) + "\n";
}

// One "served" line per entry, each ended by LF, so a whole batch goes out as one text.
std::string ServedText(const std::vector<std::string>& entries) {
  std::string text;
  for (const auto& e : entries) text += "served " + Escape(e) + "\n";
  return text;
}

// Length-prefixed, so no two different newsletters feed the hash the same
// bytes ("ab" + "c" is not "a" + "bc").
void HashField(EVP_MD_CTX* ctx, const std::string& field) {
  // The length goes in as 8 bytes, least significant first, whatever the machine's byte order: a
  // 3-byte field is prefixed 03 00 00 00 00 00 00 00.
  const std::uint64_t size = field.size();
  unsigned char prefix[8];
  for (int i = 0; i < 8; ++i) prefix[i] = static_cast<unsigned char>(size >> (8 * i));
  EVP_DigestUpdate(ctx, prefix, sizeof prefix);
  EVP_DigestUpdate(ctx, field.data(), field.size());
}

// Every unreadable case ends here, with the native path and the 1-based line number in the
// message.
[[noreturn]] void Corrupt(const std::string& path, size_t line, const std::string& what) {
  throw ERunJournalError("The journal of a stopped send run \"" + platform::NativePath(path) +
                         "\" cannot be read: line " + std::to_string(line) + " " + what + ".");
}

}  // namespace

// Hashes the subject, then the body's line count and lines, then the attachment count and each
// path with its bytes. The counts keep a body line from passing for an attachment path. The result
// is lower-case hex, 64 characters for SHA-256.
std::string ContentFingerprint(const std::string& subject, const std::vector<std::string>& body,
                               const std::vector<std::string>& attachments) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
    throw platform::Exception("The newsletter's fingerprint cannot be computed.");
  HashField(ctx.get(), subject);
  HashField(ctx.get(), std::to_string(body.size()));
  for (const auto& line : body) HashField(ctx.get(), line);
  HashField(ctx.get(), std::to_string(attachments.size()));
  for (const auto& path : attachments) {
    HashField(ctx.get(), path);
    try {
      HashField(ctx.get(), platform::ReadFileBytes(path));
    } catch (const platform::EInOutError&) {
      // The word stands in for the bytes, so the fingerprint still changes with the path.
      HashField(ctx.get(), "unreadable");
    }
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_DigestFinal_ex(ctx.get(), digest, &size);
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < size; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0xF];
  }
  return out;
}

// line_no counts only complete lines. A repeated header key keeps its last value, and served
// entries collect in file order.
std::optional<RunJournalContents> ReadRunJournal(const std::string& path) {
  if (!platform::FileExists(path)) return std::nullopt;
  const std::string bytes = platform::ReadFileBytes(path);
  RunJournalContents out;
  bool seen_list = false, seen_content = false, seen_total = false;
  size_t pos = 0, line_no = 0;
  while (pos < bytes.size()) {
    const size_t end = bytes.find('\n', pos);
    // No LF: the write of this line was cut short. What it would have said
    // is unknown, so it counts for nothing.
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    ++line_no;
    if (line_no == 1) {
      if (line != kFirstLine) Corrupt(path, line_no, "is not the start of a run journal");
      continue;
    }
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    std::string value;
    // A line without a space, such as a bare "served", is corrupt even under an unknown key. An
    // empty value after the space ("subject ") is allowed.
    if (space == std::string::npos || !Unescape(line.substr(space + 1), value))
      Corrupt(path, line_no, "is not understood");
    std::int64_t number = 0;
    if (key == "served") {
      out.served.push_back(std::move(value));
    } else if (key == "list") {
      out.run.list = value;
      seen_list = true;
    } else if (key == "subject") {
      out.run.subject = value;
    } else if (key == "mode") {
      out.run.mode = value;
    } else if (key == "content") {
      out.run.content = value;
      seen_content = true;
    } else if (key == "started") {
      if (!ParseNumber(value, number)) Corrupt(path, line_no, "has no time the run started");
      out.run.started = number;
    } else if (key == "total") {
      // Totals above 100,000,000 are refused, which also keeps the cast to int in range.
      if (!ParseNumber(value, number) || number > 100000000) Corrupt(path, line_no, "has no number of subscribers");
      out.run.total = static_cast<int>(number);
      seen_total = true;
    }
    // Other keys are left for later versions of the journal to add.
  }
  // The header is written whole before the file is put in place: a journal
  // without all of it was not written by a run.
  if (line_no == 0) Corrupt(path, 1, "is missing");
  // subject, mode and started may be absent and then keep their defaults (empty, 0). The line
  // reported is the last complete one read.
  if (!seen_list || !seen_content || !seen_total) Corrupt(path, line_no, "ends before the run is named");
  return out;
}

std::vector<std::string> NotYetServed(const std::vector<std::string>& entries,
                                      const std::vector<std::string>& served) {
  // The collation's order is total, so a sorted copy answers each entry in
  // logarithmic time; lists of thousands stay fast.
  const auto less = [](const std::string& a, const std::string& b) { return platform::CompareTextLocale(a, b) < 0; };
  // Only the served copies are trimmed and sorted; entries are trimmed just for the lookup, so out
  // keeps them untouched and in their input order.
  std::vector<std::string> done;
  done.reserve(served.size());
  for (const auto& s : served) done.push_back(platform::TrimBlanks(s));
  std::sort(done.begin(), done.end(), less);
  std::vector<std::string> out;
  for (const auto& e : entries)
    if (!std::binary_search(done.begin(), done.end(), platform::TrimBlanks(e), less)) out.push_back(e);
  return out;
}

// A missing file counts as success, so a call after Finish, or a second call, returns true.
bool DiscardRunJournal(const std::string& path) {
  if (!platform::FileExists(path)) return true;
  return platform::DeleteFile(path);
}

// The header and the already-served lines go out in one WriteFileAtomic call before any append
// descriptor exists. O_APPEND then puts every later write at the end. If open fails, the new
// journal stays on disk and the constructor throws.
TRunJournal::TRunJournal(std::string path, const RunIdentity& run, const std::vector<std::string>& already_served)
    : path_(std::move(path)) {
  platform::WriteFileAtomic(path_, HeaderText(run) + ServedText(already_served));
  const std::string native = platform::NativePath(path_);
  fd_ = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) {
    const int e = errno;
    throw platform::EInOutError("Cannot open file \"" + native + "\": " + std::strerror(e), e);
  }
}

// Finish sets fd_ to -1, so the descriptor is never closed twice; the file itself is left in
// place.
TRunJournal::~TRunJournal() {
  if (fd_ >= 0) ::close(fd_);
}

void TRunJournal::Served(const std::vector<std::string>& entries) {
  // An empty batch returns before the closed check, so it succeeds even after Finish.
  if (entries.empty()) return;
  if (fd_ < 0) throw platform::EInOutError("The run journal \"" + platform::NativePath(path_) + "\" is closed.");
  const std::string text = ServedText(entries);
  size_t done = 0;
  // write may take fewer bytes than asked: the loop resumes from done, retries on EINTR, and turns
  // a zero-byte write into EIO so it cannot spin.
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : EIO;
      throw platform::EInOutError("Cannot write file \"" + platform::NativePath(path_) + "\": " + std::strerror(e), e);
    }
    done += static_cast<size_t>(n);
  }
  // On disk before the run goes on: a machine that goes off next still
  // knows these were served.
  if (::fdatasync(fd_) != 0) {
    const int e = errno;
    throw platform::EInOutError("Cannot write file \"" + platform::NativePath(path_) + "\": " + std::strerror(e), e);
  }
  // Counted only after fdatasync succeeds, so a batch that throws adds nothing to ServedHere.
  served_here_ += entries.size();
}

void TRunJournal::Finish() {
  // Closed and cleared before the delete, so a later Served throws "is closed" even when the
  // delete fails.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!DiscardRunJournal(path_))
    throw platform::EInOutError("Cannot delete file \"" + platform::NativePath(path_) + "\": " + std::strerror(errno),
                                errno);
}

}  // namespace newsletter
