/*
 * Keeps a list's saved newsletters. DescriptionProblem checks a description, and BodyPath and
 * AttachmentsPath turn it into file paths in the list's folder. Save records the name in the
 * registry index and writes the files, ListSaved reads the index back and prunes it, and Open
 * reads one newsletter. Save and Open use the same path methods, so the name Save returns opens
 * the files it wrote.
 */
#include "newsletter/newsletter_store.h"

#include "platform/exceptions.h"
#include "platform/files.h"
#include "platform/string_list.h"
#include "platform/text.h"
#include "settings/data_layout.h"
#include "settings/registry.h"
#include "settings/schema.h"

namespace newsletter {

std::string DescriptionProblem(const std::string& description) {
  // Checks run on the trimmed text, the same text Save uses, so "  ..  " is refused as "..".
  std::string d = platform::TrimBlanks(description);
  if (d.empty()) return "Give the newsletter a name before saving it.";
  if (d == "." || d == "..") return "\"" + d + "\" cannot name a newsletter.";
  // Room for the ".nwl" ending within the 255 bytes a file name may have.
  if (d.size() > 250) return "That name is too long to be a file name: please shorten it.";
  if (d.find_first_of("/\\") != std::string::npos)
    return "A newsletter name cannot contain \"/\" or \"\\\": \"" + d + "\".";
  return {};
}

NewsletterStore::NewsletterStore(std::string data_folder, std::string list_name)
    : data_folder_(std::move(data_folder)), list_name_(std::move(list_name)) {}

std::string NewsletterStore::BodyPath(const std::string& description) const {
  return platform::NativePath(datafolder::NewsletterBody(data_folder_, list_name_, description));
}

std::string NewsletterStore::AttachmentsPath(const std::string& description) const {
  return platform::NativePath(datafolder::NewsletterAttachments(data_folder_, list_name_, description));
}

std::string NewsletterStore::SavedKey() const { return settings::SavedKey(list_name_); }

std::string NewsletterStore::Save(const std::string& description, const std::string& body,
                                  const std::vector<std::string>& attachments) {
  std::string problem = DescriptionProblem(description);
  if (!problem.empty()) throw platform::Exception(problem);
  std::string name = platform::TrimBlanks(description);

  // The index entry is written before the files; ListSaved later drops any entry whose body file
  // is missing.
  settings::TRegistry reg;
  reg.OpenKey(SavedKey(), true);
  reg.WriteString(name, "");

  // The folder normally exists already (the options dialog makes it).
  platform::ForceDirectories(datafolder::ListFolder(data_folder_, list_name_));
  platform::WriteFileAtomic(BodyPath(name), body);
  if (!attachments.empty()) {
    platform::TStringList paths;
    for (const auto& p : attachments) paths.Add(p);
    // An ".at" left by an earlier save with attachments stays when there are
    // none now; opening then brings those back, which is what users relied on.
    platform::WriteFileAtomic(AttachmentsPath(name), paths.Text());
  }
  return name;
}

std::vector<std::string> NewsletterStore::ListSaved() {
  settings::TRegistry reg;
  reg.OpenKey(SavedKey(), true);
  std::vector<std::string> kept;
  // A name stays listed only while its ".nwl" file exists; the others are deleted from the index
  // as they are met.
  for (const auto& name : reg.ValueNames()) {
    if (platform::FileExists(BodyPath(name)))
      kept.push_back(name);
    else
      reg.DeleteValue(name);
  }
  return kept;
}

NewsletterStore::Opened NewsletterStore::Open(const std::string& description) const {
  Opened out;
  out.body = platform::ReadFileBytes(BodyPath(description));
  std::string at = AttachmentsPath(description);
  if (platform::FileExists(at)) {
    // Set even when none of the listed paths still exists, so callers can tell an empty surviving
    // list from no ".at" file at all.
    out.has_attachment_list = true;
    platform::TStringList lines;
    lines.LoadFromFile(at);
    for (const auto& path : lines.Items())
      if (platform::FileExists(path)) out.attachments.push_back(path);
  }
  return out;
}

}  // namespace newsletter
