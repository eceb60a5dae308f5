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
  for (const char* name : {"b.png", "-resize.png", "@list.png", "jpg:photo.png", "noext",
                           ".hidden.png", ".pixshrink-partial-7.jpg", "a%d.png", "p[1].png", "A.png"}) {
    std::ofstream(folder / name) << "x";
  }
  fs::create_symlink("b.png", folder / "link.png");
  fs::create_symlink("nowhere", folder / "dangling.png");
  fs::create_symlink("resized", folder / "folder-link");
  ASSERT_EQ(mkfifo((folder / "pipe.png").c_str(), 0600), 0);

  std::string error;
  std::vector<OtherEntry> others;
  EXPECT_EQ(FolderFiles(folder, error, &others), (Names{"-resize.png", "@list.png", "A.png", "a%d.png",
                                               "b.png", "jpg:photo.png", "link.png", "noext",
                                               "p[1].png"}));
  EXPECT_EQ(error, "");
  ASSERT_EQ(others.size(), 2U);  // named with a reason, never opened
  EXPECT_EQ(others[0].name, "dangling.png");
  EXPECT_EQ(others[0].reason, "a link to a file that does not exist");
  EXPECT_EQ(others[1].name, "pipe.png");
  EXPECT_EQ(others[1].reason, "not a file but a pipe or device");

  FolderFiles(folder / "missing", error);
  EXPECT_NE(error, "");
  fs::remove_all(folder);
}

}  // namespace
