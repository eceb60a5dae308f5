#include <gtest/gtest.h>

#include "temporary_files.h"

namespace {

TEST(PartialFileOwner, OnlyNamesOfOurOwnForm) {
  const TemporaryNames names{4242, 1, 0};
  EXPECT_EQ(PartialFileName(names, 7, ".jpg"), ".pixshrink-partial-4242-1-7.jpg");
  struct Case {
    const char* name;
    unsigned long owner;  // 0: not a partial file of a run
  };
  const Case cases[] = {
      {".pixshrink-partial-4242-1-7.jpg", 4242}, {".pixshrink-partial-1-0-0.txt", 1},
      {".pixshrink-partial-7.jpg", 0},            // an older form: whose is unknown
      {".pixshrink-partial-4242-1-7", 0},         {".pixshrink-partial--1-7.jpg", 0},
      {".pixshrink-partial-42x-1-7.jpg", 0},      {"pixshrink-partial-4242-1-7.jpg", 0},
      {"photo.jpg", 0},                           {".pixshrink-partial-99999999999999999999-0-0.jpg", 0},
  };
  for (const Case& c : cases) {
    const std::optional<unsigned long> owner = PartialFileOwner(c.name);
    EXPECT_EQ(owner.value_or(0), c.owner) << c.name;
  }
}

}  // namespace
