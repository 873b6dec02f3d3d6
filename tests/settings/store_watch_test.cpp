// The store watch behind the live list names: which happenings count as a
// change of the settings store, and that each is reported once.
#include "settings/store_watch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "settings/registry.h"
#include "support/test_support.h"

namespace settings {
namespace {

const char* kLists = "\\Software\\Penwright\\Mailing Lists";

void CreateStore() {
  TRegistry reg;
  reg.OpenKey(kLists, true);
}

TEST(StoreWatch, ReportsEachCommitOnceAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void()> happening;
    bool changed;
  };
  const Case cases[] = {
      {"nothing happens", [] {}, false},
      {"another program creates a list",
       [] {
         ASSERT_TRUE(testsupport::InOtherProcess([] {
           TRegistry reg;
           reg.OpenKey(std::string(kLists) + "\\Garden Club", true);
         }));
       },
       true},
      {"another program deletes a list",
       [] {
         ASSERT_TRUE(testsupport::InOtherProcess([] {
           TRegistry reg;
           reg.DeleteKey(std::string(kLists) + "\\Garden Club");
         }));
       },
       true},
      // The options dialog of this very program saves through the same
      // process: its window must follow too.
      {"this program writes a value",
       [] {
         TRegistry reg;
         reg.OpenKey("\\Software\\Penwright\\Options", true);
         reg.WriteString("Interval", "5");
       },
       true},
      // Reading is what both programs do all the time; reloading on it
      // would reload every second for nothing.
      {"another program only reads",
       [] {
         ASSERT_TRUE(testsupport::InOtherProcess([] {
           TRegistry reg;
           reg.OpenKey(kLists, false);
           if (reg.KeyNames().size() != 0) throw std::runtime_error("unexpected lists");
         }));
       },
       false},
  };

  testsupport::SettingsSandbox sandbox;
  CreateStore();
  TStoreWatch watch;
  EXPECT_FALSE(watch.Changed()) << "the first look only sets the mark";
  for (const Case& c : cases) {
    c.happening();
    EXPECT_EQ(watch.Changed(), c.changed) << c.what;
    EXPECT_FALSE(watch.Changed()) << c.what << ", asked again";
  }
}

TEST(StoreWatch, AStoreThatAppearsLaterCountsAsAChange) {
  testsupport::SettingsSandbox sandbox;
  TStoreWatch watch;
  EXPECT_FALSE(watch.Changed());
  EXPECT_FALSE(testsupport::Exists(TRegistry::DatabasePath())) << "watching must not create the store";
  ASSERT_TRUE(testsupport::InOtherProcess(CreateStore));
  EXPECT_TRUE(watch.Changed());
  EXPECT_FALSE(watch.Changed());
  ASSERT_TRUE(testsupport::InOtherProcess([] {
    TRegistry reg;
    reg.OpenKey(std::string(kLists) + "\\News", true);
  }));
  EXPECT_TRUE(watch.Changed());
}

}  // namespace
}  // namespace settings
