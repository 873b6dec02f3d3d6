/*
 * Checks that a temporary-file stream is created under the folder TMPDIR names, with a file name
 * that starts with "ms", that it can be written and read back while open, and that the file is
 * gone once the stream is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/test_support.h"
#include "transport/temp_file_stream.h"

TEST(TempFileStream, LivesInTmpdirWithMsPrefixAndGoesAway) {
  testsupport::TempDir dir;
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  setenv("TMPDIR", dir.path().c_str(), 1);
  std::string name;
  {
    transport::TTempFileStream spool;
    name = spool.FileName();
    spool.WriteString("hello");
    spool.SetPosition(0);
    char buf[5];
    EXPECT_EQ(spool.Read(buf, 5), 5);
    EXPECT_TRUE(testsupport::Exists(name));
  }
  // TMPDIR is put back before the checks, so a failing expectation cannot leave the test folder
  // set for later tests.
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_EQ(name.rfind(dir.path() + "/ms", 0), 0u) << name;
  EXPECT_FALSE(testsupport::Exists(name));
}
