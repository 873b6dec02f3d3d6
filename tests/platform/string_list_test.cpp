/*
 * Tests TStringList: how raw bytes split into lines, writing every line with CRLF, loading files
 * regardless of name case, sorted lists that drop case-only duplicates or throw on them,
 * case-sensitive search, index checks, and the error a missing file raises. Each test works on its
 * own fresh list.
 */
#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "platform/string_list.h"
#include "support/test_support.h"

using platform::TStringList;

// One line-splitting case: a name for the failure message, the raw bytes, and the lines expected.
struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(StringList, ReadsEveryKindOfLineEnd) {
  const LineCase cases[] = {
      {"crlf", "a\r\nb\r\n", {"a", "b"}},
      {"lone lf", "a\nb\n", {"a", "b"}},
      {"lone cr", "a\rb\r", {"a", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"lf cr is two breaks", "a\n\rb", {"a", "", "b"}},
      {"empty lines kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"no final end", "a\r\nb", {"a", "b"}},
      {"nul ends the text", std::string("a\r\nb\0c\r\nd\r\n", 11), {"a", "b"}},
      {"blanks kept", " a \r\n", {" a "}},
      {"empty", "", {}},
  };
  // A fresh list per case, so no line carries over. The NUL case is built with an explicit length
  // of 11 so the NUL stays in the string; SetText stops there, and "c" and "d" never arrive. LF
  // then CR is two breaks, giving an empty line between.
  for (const auto& c : cases) {
    TStringList l;
    l.SetText(c.bytes);
    EXPECT_EQ(l.Items(), c.lines) << c.name;
  }
}

TEST(StringList, WritesEveryLineWithCrLf) {
  TStringList l;
  l.Add("a");
  l.Add("");
  l.Add("b");
  // Every line ends in CRLF, the last one too; the empty line becomes a bare CRLF.
  EXPECT_EQ(l.Text(), "a\r\n\r\nb\r\n");
  testsupport::TempDir dir;
  l.SaveToFile(dir / "f.txt");
  EXPECT_EQ(testsupport::ReadFile(dir / "f.txt"), "a\r\n\r\nb\r\n");
  TStringList back;
  // The name is written in another case than the saved file, and the load still finds it.
  back.LoadFromFile(dir / "F.TXT");  // names match without regard to case
  EXPECT_EQ(back.Items(), l.Items());
}

TEST(StringList, SortedIgnoresCaseDuplicatesKeepingTheFirstRead) {
  TStringList l;
  l.SetSorted(true);
  l.SetText("zed@x\r\nBob@x\r\nbob@X\r\nalice@x\r\n");
  // Sorted without regard to case; of Bob@x and bob@X only the first read stays.
  EXPECT_EQ(l.Items(), (std::vector<std::string>{"alice@x", "Bob@x", "zed@x"}));
  // A duplicate is not added; Add returns the index of the entry it equals.
  EXPECT_EQ(l.Add("ZED@X"), 2);  // ignored, index of the equal entry
  EXPECT_EQ(l.Count(), 3);
  // carol@x sorts between Bob@x and zed@x, so it lands at 2 and zed@x moves to 3.
  EXPECT_EQ(l.Add("carol@x"), 2);
  EXPECT_EQ(l.IndexOf("BOB@X"), 1);
  l.SetDuplicates(platform::Duplicates::Error);
  // With Duplicates::Error a case-only duplicate throws instead of being dropped.
  EXPECT_THROW(l.Add("Alice@x"), platform::EListError);
}

TEST(StringList, CaseSensitiveAndUnsortedModes) {
  TStringList l;
  l.SetCaseSensitive(true);
  l.Add("B");
  l.Add("a");
  l.Add("b");
  EXPECT_EQ(l.IndexOf("b"), 2);
  EXPECT_EQ(l.IndexOf("A"), -1);
  l.SetSorted(true);
  // Sorting with case compares bytes, so upper-case B comes before a.
  EXPECT_EQ(l.Items(), (std::vector<std::string>{"B", "a", "b"}));
  // A sorted list refuses insertion at a chosen place; index 3 is past the three items and -1 is
  // below zero.
  EXPECT_THROW(l.Insert(0, "x"), platform::EListError);
  EXPECT_THROW(l[3], platform::EListError);
  EXPECT_THROW(l.Delete(-1), platform::EListError);
}

TEST(StringList, MissingFileRaisesAnErrorNamingIt) {
  TStringList l;
  try {
    l.LoadFromFile("/nonexistent/members.usr");
    FAIL();
  } catch (const platform::EInOutError& e) {
    // The message carries the path, so the user learns which file is missing.
    EXPECT_NE(std::string(e.what()).find("/nonexistent/members.usr"), std::string::npos);
  }
}
