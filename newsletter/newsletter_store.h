// Saved newsletters of a mailing list. Each one is a value named by its
// description under the list's "Saved" key (the index), a ".nwl" file with
// the body and, when it had attachments, an ".at" file with their paths, both
// in the list's folder of the data folder.
#pragma once

#include <string>
#include <vector>

namespace newsletter {

// Why a description cannot name a saved newsletter, or "" when it can. The
// description becomes a file name in the list's folder, so it must be one
// plain name: not empty, no folder separators, not "." or "..".
std::string DescriptionProblem(const std::string& description);

class NewsletterStore {
 public:
  NewsletterStore(std::string data_folder, std::string list_name);

  std::string BodyPath(const std::string& description) const;        // ".nwl"
  std::string AttachmentsPath(const std::string& description) const; // ".at"
  std::string SavedKey() const;

  // Records the description in the index, creates the list's folder and
  // writes the body and, when there are attachments, their list. Blanks
  // around the description are dropped; the description actually used is
  // returned. An unusable description raises platform::Exception before
  // anything is written; a file that cannot be written raises EInOutError
  // and leaves any earlier file of that name as it was.
  std::string Save(const std::string& description, const std::string& body,
                   const std::vector<std::string>& attachments);

  // The descriptions in the index, after dropping (from the index too) every
  // one whose body file is gone.
  std::vector<std::string> ListSaved();

  struct Opened {
    std::string body;               // the ".nwl" bytes
    bool has_attachment_list = false;
    std::vector<std::string> attachments;  // only paths whose file still exists
  };
  // Reads a saved newsletter; EInOutError when its body cannot be read.
  Opened Open(const std::string& description) const;

 private:
  std::string data_folder_;
  std::string list_name_;
};

}  // namespace newsletter
