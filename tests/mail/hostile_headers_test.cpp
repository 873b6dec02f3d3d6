// Messages whose address headers try to mislead the reader: a mailbox
// written inside a quoted display name, and display names long enough to
// push the mailbox past the 255-byte cut. The sender and recipients must be
// the real mailboxes. Also feeds every input the fuzzers ever broke the
// library with (fixtures/fuzz/, named after the fault) through the decoder
// and the header functions.
#include <dirent.h>
#include <gtest/gtest.h>

#include "mail/headers.h"
#include "mail/message.h"
#include "platform/exceptions.h"
#include "platform/streams.h"
#include "support/test_support.h"

using namespace mail;

namespace {

struct AddressCase {
  const char* fixture;
  std::string sender, sender_name;
  std::vector<std::string> recipients, recipient_names;
};

std::vector<std::string> Addresses(const TmsAddressList& list, bool names) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(names ? list[i].Name() : list[i].Address());
  return out;
}

}  // namespace

TEST(HostileHeaders, TheRealMailboxesAreRead) {
  const std::string zhe = "\xD0\x96";
  std::string long_name;
  while (long_name.size() + zhe.size() <= 255) long_name += zhe;
  std::string readers;
  for (int i = 0; i < 40; ++i) readers += "Reader, ";
  const AddressCase cases[] = {
      {"bracket_inside_quoted_name.eml", "jane@example.com", "Eve <eve@evil.org>",
       {"bob@example.com", "carol@example.com"}, {"Bob \"the builder\" <bob@evil.org>", ""}},
      {"long_display_name_before_mailbox.eml", "jane@example.com", long_name, {"bob@example.com"},
       {readers.substr(0, 255)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    platform::TMemoryStream in;
    in.WriteString(testsupport::ReadFile(std::string(PW_FIXTURES) + "/" + c.fixture));
    TmsMessage m;
    m.DecodeFromStream(in);
    EXPECT_EQ(m.Sender().Address(), c.sender);
    EXPECT_EQ(m.Sender().Name(), c.sender_name);
    EXPECT_EQ(Addresses(m.Recipients(), false), c.recipients);
    EXPECT_EQ(Addresses(m.Recipients(), true), c.recipient_names);
  }
}

TEST(HostileHeaders, EveryFuzzFindingDecodes) {
  const std::string folder = std::string(PW_FIXTURES) + "/fuzz";
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;  // no finding so far
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') names.push_back(e->d_name);
  ::closedir(d);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const std::string bytes = testsupport::ReadFile(folder + "/" + name);
    platform::TMemoryStream in;
    in.WriteString(bytes);
    TmsMessage m;
    try {
      m.DecodeFromStream(in);
    } catch (const platform::Exception&) {
      // Header errors reach the caller by design; a crash would not get here.
    }
    TmsHeaders headers;
    headers.SetText(bytes);
    platform::TStringList list;
    GetHeaderAddresses(headers, "To", list);
    GetParamValue("boundary", GetHeaderValue(headers, "Content-Type"));
  }
}
