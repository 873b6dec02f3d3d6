/*
 * Parses mail addresses and keeps them in lists. Unquote and ParseAddress are driven by tables of
 * header text. The list tests check ownership, deep copying and the round trip through property
 * text. The last test routes Edit through a registered editor function.
 */
#include "mail/address.h"

#include <gtest/gtest.h>

#include "mail/properties.h"
#include "platform/exceptions.h"

using namespace mail;

// Outer whitespace goes first. Quotes are then stripped from both ends for as long as there are
// any, so two quote pairs fall away in one call. Spaces inside the quotes and a quote in mid-text
// remain.
TEST(Unquote, TrimsThenStripsEveryEndQuote) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  \"Jane Doe\"  ", "Jane Doe"},
      {"\"\"double\"\"", "double"},
      {"\" spaced \"", " spaced "},
      {"in\"side", "in\"side"},
      {"\"\"", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Unquote(c.in), c.out) << c.in;
}

TEST(ParseAddress, HeaderForms) {
  struct Case {
    const char* text;
    const char* address;
    const char* name;
  } cases[] = {
      {"", "", ""},
      {"jane@example.com", "jane@example.com", ""},
      // A bare mailbox is stored exactly as given.
      {"  jane@example.com ", "  jane@example.com ", ""},
      {"\"Jane Doe\" <jane@example.com>", "jane@example.com", "Jane Doe"},
      {"Jane Doe <jane@example.com>", "jane@example.com", "Jane Doe"},
      {"<jane@example.com>", "jane@example.com", ""},
      {"\"Doe, Jane\" <jane@example.com>", "jane@example.com", "Doe, Jane"},
      {"< \"jane@example.com\" >", "jane@example.com", ""},
      // Brackets win over a comment: the comment stays in the name and only
      // the outer quotes go.
      {"\"Jane\" <jane@example.com> (work)", "jane@example.com", "Jane\"  (work)"},
      {"jane@example.com (Jane Doe)", "jane@example.com", "Jane Doe"},
      {"jane@example.com (\"Jane Doe\")", "jane@example.com", "Jane Doe"},
      // A comment without its closing parenthesis keeps every character.
      {"jane@example.com (Jane Doe", "jane@example.com", "Jane Doe"},
      {"jane@example.com (Jane Doe)  ", "jane@example.com", "Jane Doe"},
      {"jane@example.com ()", "jane@example.com", ""},
      // A bracket inside the quoted name is part of the name, not the mailbox.
      {"\"Eve <eve@evil.org>\" <jane@example.com>", "jane@example.com", "Eve <eve@evil.org>"},
      {"\"a \\\"b\\\" c\" <jane@example.com>", "jane@example.com", "a \"b\" c"},
      {"\"back\\\\slash\" <jane@example.com>", "jane@example.com", "back\\slash"},
      // The mailbox is the last pair: a name decoded from encoded words may
      // hold one of its own.
      {"\xC3\x89ve <eve@evil.org> <jane@example.com>", "jane@example.com", "\xC3\x89ve <eve@evil.org>"},
      // A quote left open hides no bracket.
      {"Eve \"the <jane@example.com>", "jane@example.com", "Eve \"the"},
  };
  for (const auto& c : cases) {
    TmsMailAddress a("old@example.com", "Old");
    ParseAddress(c.text, a);
    EXPECT_EQ(a.Address(), c.address) << c.text;
    EXPECT_EQ(a.Name(), c.name) << c.text;
  }
}

// A failed parse changes nothing: the target keeps its old address and name after the exception.
TEST(ParseAddress, UnbalancedBracketsRaiseAndLeaveTheTargetAlone) {
  for (const char* text : {"Jane <jane@example.com", "Jane > jane@example.com <", "<"}) {
    TmsMailAddress a("old@example.com", "Old");
    try {
      ParseAddress(text, a);
      ADD_FAILURE() << "no error for " << text;
    } catch (const platform::Exception& e) {
      EXPECT_STREQ(e.what(), "Unable to parse email address");
    }
    EXPECT_EQ(a.Address(), "old@example.com");
    EXPECT_EQ(a.Name(), "Old");
  }
}

// The name is 254 bytes of n followed by a two-byte UTF-8 sequence. A cut at 255 would keep only
// that sequence's first byte, so the name stops at 254. The 300-byte local part has no such
// sequence, so it is cut at exactly 255 and the domain is lost.
TEST(ParseAddress, LongPartsAreCutAt255BytesWithoutSplittingUtf8) {
  std::string name(254, 'n');
  name += "\xC3\xA9tail";
  TmsMailAddress a;
  ParseAddress("\"" + name + "\" <" + std::string(300, 'a') + "@x>", a);
  EXPECT_EQ(a.Name(), std::string(254, 'n'));
  EXPECT_EQ(a.Address(), std::string(255, 'a'));
}

TEST(SplitAddress, ReturnsBothParts) {
  std::string address, name;
  SplitAddress("Jane <jane@example.com>", address, name);
  EXPECT_EQ(address, "jane@example.com");
  EXPECT_EQ(name, "Jane");
}

// AddAddress and Add return the new entry's index, and Items rejects both -1 and Count with
// EListError. Assign drops what the target held (gone@x is not kept) and copies each entry, so
// renaming copy[0] leaves the source untouched.
TEST(AddressList, OwnsOrderedEntriesAndCopiesDeeply) {
  TmsAddressList list;
  EXPECT_EQ(list.AddAddress("a@x", "A"), 0);
  EXPECT_EQ(list.AddAddress("a@x"), 1);  // duplicates allowed
  EXPECT_EQ(list.Add(std::make_unique<TmsMailAddress>("b@x", "B")), 2);
  EXPECT_EQ(list[0].Name(), "A");
  EXPECT_EQ(list[2].Address(), "b@x");
  EXPECT_THROW(list.Items(3), platform::EListError);
  EXPECT_THROW(list.Items(-1), platform::EListError);

  TmsAddressList copy;
  copy.AddAddress("gone@x");
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 3);
  copy[0].SetName("Changed");
  EXPECT_EQ(list[0].Name(), "A");
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// The names carry single quotes, a tab, CR LF, a hash sign, a NUL byte and non-ASCII bytes, and
// the third entry is empty in both parts. All must come back byte for byte, and reading also
// discards the stale@x entry held before.
TEST(AddressList, ItemsPropertyRoundTrip) {
  TmsAddressList list;
  list.AddAddress("jane@example.com", "Jane 'JD' Doe");
  list.AddAddress("odd@example.com", std::string("tab\there\r\nand #1 \xC3\xA9") + std::string(1, '\0') + "nul");
  list.AddAddress("", "");
  TPropertyWriter w;
  list.WriteProperties(w);

  TmsAddressList back;
  back.AddAddress("stale@x");
  TPropertyReader r(w.Text());
  back.ReadProperties(r);
  ASSERT_EQ(back.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(back[i].Name(), list[i].Name());
    EXPECT_EQ(back[i].Address(), list[i].Address());
  }
}

// An empty list writes no text at all, and reading that empty text still clears the target.
TEST(AddressList, EmptyListWritesNoItemsAndReadsBackEmpty) {
  TmsAddressList list;
  TPropertyWriter w;
  list.WriteProperties(w);
  EXPECT_EQ(w.Text(), "");
  TmsAddressList back;
  back.AddAddress("stale@x");
  TPropertyReader r(w.Text());
  back.ReadProperties(r);
  EXPECT_EQ(back.Count(), 0);
}

// Each text breaks the Items syntax in its own way: an unclosed string, a list never closed, a
// stray value after an item, and a bare #300 item. All end in EInOutError.
TEST(AddressList, MalformedItemsTextRaisesInOutError) {
  for (const char* text :
       {"Items = (\n 'unclosed\n", "Items = (\n 'a'\n", "Items = (\n 'a' 5\n)\n", "Items = ( #300 )"}) {
    TmsAddressList back;
    auto read = [&] {
      TPropertyReader reader(text);
      back.ReadProperties(reader);
    };
    EXPECT_THROW(read(), platform::EInOutError) << text;
  }
}

namespace {
bool AcceptWithNewName(TmsMailAddress& copy) {
  copy.SetName("Edited");
  return true;
}
bool CancelAfterChange(TmsMailAddress& copy) {
  copy.SetName("Edited");
  return false;
}
}  // namespace

// Edit hands the registered function a copy. With none registered it returns false, and a false
// result discards the copy's change. Only a true result is written back. The editor is cleared at
// the end so later tests start without one.
TEST(MailAddress, EditGoesThroughTheRegisteredDialog) {
  TmsMailAddress a("a@x", "Before");
  SetMailAddressEditor(nullptr);
  EXPECT_FALSE(a.Edit());
  SetMailAddressEditor(CancelAfterChange);
  EXPECT_FALSE(a.Edit());
  EXPECT_EQ(a.Name(), "Before");
  SetMailAddressEditor(AcceptWithNewName);
  EXPECT_TRUE(a.Edit());
  EXPECT_EQ(a.Name(), "Edited");
  SetMailAddressEditor(nullptr);
}
