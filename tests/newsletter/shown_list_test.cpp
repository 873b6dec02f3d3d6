// Where an added entry goes and which entry a find selects, without a window.
#include <gtest/gtest.h>

#include "newsletter/shown_list.h"

namespace newsletter_test {
namespace {

using lists::Entries;

TEST(ShownList, AnAddedEntryGoesAfterEveryEntryThatDoesNotSortAfterIt) {
  const Entries shown = {"ann@x.org", "Bob@x.org", "bob@x.org", "dan@x.org"};
  const struct {
    const char* entry;
    size_t at;
  } cases[] = {
      {"aaa@x.org", 0},
      {"BOB@x.org", 3},  // equal without regard to case: behind the last equal one
      {"cid@x.org", 3},
      {"zed@x.org", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(newsletter::SortedPosition(shown, c.entry), c.at) << c.entry;
  EXPECT_EQ(newsletter::SortedPosition({}, "a@x.org"), 0u);
}

TEST(ShownList, FindSelectsTheLastEntryThatEqualsOrContainsTheText) {
  const Entries shown = {"ann@shop.org", "", "jürgen@shop.org", "dan@home.org"};
  const struct {
    const char* text;
    int found;
  } cases[] = {
      {"shop", 2},
      {"SHOP", -1},  // case counts
      {"ann@shop.org", 0},
      {"ürg", 2},  // text that is not ASCII
      {"", 1},  // an empty text finds only an empty entry
      {"nowhere", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(newsletter::LastMatch(shown, c.text), c.found) << c.text;
}

}  // namespace
}  // namespace newsletter_test
