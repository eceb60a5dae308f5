#include <gtest/gtest.h>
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
                           ".hidden.png", "a%d.png", "p[1].png", "A.png"}) {
    std::ofstream(folder / name) << "x";
  }
  fs::create_symlink("b.png", folder / "link.png");
  fs::create_symlink("nowhere", folder / "dangling.png");

  std::string error;
  EXPECT_EQ(FolderFiles(folder, error), (Names{"-resize.png", "@list.png", "A.png", "a%d.png",
                                               "b.png", "jpg:photo.png", "link.png", "noext",
                                               "p[1].png"}));
  EXPECT_EQ(error, "");

  FolderFiles(folder / "missing", error);
  EXPECT_NE(error, "");
  fs::remove_all(folder);
}

}  // namespace
