/*
 * Tests how the adapter tells its own leftovers apart. PartialFileOwner reads the first number
 * back out of a name in the form PartialFileName builds. HoldsPartialContent decides from a file's
 * extension and content whether the file may be removed. The second test writes real files into a
 * fresh temporary folder and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "copy_mark.h"
#include "temporary_files.h"

namespace {

TEST(PartialFileOwner, OnlyNamesOfOurOwnForm) {
  const TemporaryNames names{4242, 1, 0};
  // The first two fields of TemporaryNames and the index 7 appear in that order, while the third
  // field does not.
  EXPECT_EQ(PartialFileName(names, 7, ".jpg"), ".pixshrink-partial-4242-1-7.jpg");
  struct Case {
    const char* name;
    unsigned long owner;  // 0: not a partial file of a run
  };
  // Any deviation gives no owner: a single number, no extension, an empty or non-digit owner, no
  // leading dot, or an owner too large for unsigned long (twenty nines exceed even 64 bits).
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

// Only what the adapter itself writes under such a name may be removed as
// a leftover: a file of the user's that merely has the name stays.
TEST(HoldsPartialContent, OnlyWhatTheAdapterWritesThere) {
  const std::string start("\xFF\xD8", 2);
  const std::string mark = std::string("\xFF\xFE", 2) + '\0' +
                           static_cast<char>(std::string(kCopyMark).size() + 2) + kCopyMark;
  const std::string scan("\xFF\xDA\0\x02", 4);
  struct Case {
    const char* name;
    std::string content;
    bool partial;
  };
  // A .jpg counts only if it is empty or carries the mark, and a .txt only if it is empty or in
  // the record or limits form; a marked .png stays.
  const Case cases[] = {
      {"empty.jpg", "", true},
      {"marked.jpg", start + mark + scan + "pixels", true},
      {"unmarked.jpg", start + scan + "a photo of the user's", false},
      {"text.jpg", "my notes", false},
      {"empty.txt", "", true},
      {"record.txt", "\x1e" "3\t/home/u/a.png\x1f", true},
      {"limits.txt", "Resource limits:\n  Width: 16KP\n", true},
      {"text.txt", "my notes", false},
      {"marked.png", start + mark + scan, false},
  };
  char folder_template[] = "/tmp/partial-content-XXXXXX";
  // mkdtemp replaces the X's in place; if it fails, the test stops before writing anything.
  ASSERT_NE(mkdtemp(folder_template), nullptr);
  const std::filesystem::path folder = folder_template;
  for (const Case& c : cases) {
    std::ofstream(folder / c.name, std::ios::binary) << c.content;
    EXPECT_EQ(HoldsPartialContent(folder / c.name), c.partial) << c.name;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
