/*
 * Builds a real folder in the temporary directory, named with the process id so that parallel runs
 * do not collide, and checks what FolderFiles lists from it. Files to process come back as names
 * in byte order. Entries that look like files but are not plain files inside the folder come back
 * in others with a reason. A folder that cannot be read sets the error text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "folder_files.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(FolderFiles, EveryRegularVisibleFileInNameOrder) {
  const fs::path folder =
      fs::temp_directory_path() / ("pixshrink-folder-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "resized");
  // Names that begin with - or @, or that hold :, %, or brackets, are listed as they are; names
  // that begin with a dot are left out.
  for (const char* name : {"b.png", "-resize.png", "@list.png", "jpg:photo.png", "noext",
                           ".hidden.png", ".pixshrink-partial-7.jpg", "a%d.png", "p[1].png", "A.png"}) {
    std::ofstream(folder / name) << "x";
  }
  // A link to a file inside is followed and listed, while links to folders and the subfolder
  // itself appear in neither list.
  fs::create_symlink("b.png", folder / "link.png");
  fs::create_symlink("nowhere", folder / "dangling.png");
  fs::create_symlink("resized", folder / "folder-link");
  ASSERT_EQ(mkfifo((folder / "pipe.png").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", folder / "zero.jpg");
  fs::create_symlink("pipe.png", folder / "to-pipe.jpg");
  const fs::path outside = folder.string() + "-outside.png";
  std::ofstream(outside) << "private";
  fs::create_symlink(outside, folder / "holiday.png");

  std::string error;
  std::vector<OtherEntry> others;
  // Byte order puts "-", "@" and capitals before lower case, so "A.png" comes before "a%d.png".
  EXPECT_EQ(FolderFiles(folder, error, &others), (Names{"-resize.png", "@list.png", "A.png", "a%d.png",
                                               "b.png", "jpg:photo.png", "link.png", "noext",
                                               "p[1].png"}));
  EXPECT_EQ(error, "");
  ASSERT_EQ(others.size(), 5U);  // named with a reason, never opened; links within followed
  // Listed in name order.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"dangling.png", "a link to a file that does not exist"},
      {"holiday.png", "a link to a file outside this folder; drop that file itself"},
      {"pipe.png", "a pipe or device, not a file"},
      {"to-pipe.jpg", "a pipe or device, not a file"},
      {"zero.jpg", "a pipe or device, not a file"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(others[i].name, expected[i].first);
    EXPECT_EQ(others[i].reason, expected[i].second);
  }

  // The others list may be left out.
  FolderFiles(folder / "missing", error);
  EXPECT_NE(error, "");
  fs::remove_all(folder);
  fs::remove(outside);
}

}  // namespace
