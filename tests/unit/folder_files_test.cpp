#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "folder_files.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(FolderFiles, GivesPlainPathsAndLeavesOutNamesWithAColon) {
  const fs::path folder =
      fs::temp_directory_path() / ("pixshrink-folder-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "sub.d");
  for (const char* name : {"b.png", "-resize.png", "@list.png", "jpg:photo.png",
                           "Shot 10:00.png", "noext", ".hidden.png", "a%d.png", "p[1].png"}) {
    std::ofstream(folder / name) << "x";
  }
  const fs::path start = fs::current_path();
  fs::current_path(folder);

  Names skipped;
  EXPECT_EQ(FolderFiles("*.*", skipped),
            (Names{"./-resize.png", "./@list.png", "a%d.png", "b.png", "p[1].png"}));
  EXPECT_EQ(skipped, (Names{"Shot 10:00.png", "jpg:photo.png"}));

  skipped.clear();
  EXPECT_EQ(FolderFiles((folder / "b.*").string(), skipped), (Names{(folder / "b.png").string()}));
  EXPECT_EQ(FolderFiles("*.none", skipped), Names{});
  EXPECT_TRUE(skipped.empty());

  fs::current_path(start);
  fs::remove_all(folder);
}

TEST(CommandLineRuns, SplitsByCountAndBytesKeepingTheOrder) {
  struct Case {
    Names names;
    std::size_t max_count;
    std::size_t max_bytes;
    std::vector<Names> runs;
  };
  const Case cases[] = {
      {{}, 2, 100, {}},
      {{"a", "b", "c"}, 2, 100, {{"a", "b"}, {"c"}}},
      {{"aaaa", "bbbb", "cc"}, 10, 8, {{"aaaa"}, {"bbbb", "cc"}}},
      {{"a", std::string(50, 'x'), "b"}, 10, 8, {{"a"}, {std::string(50, 'x')}, {"b"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CommandLineRuns(c.names, c.max_count, c.max_bytes), c.runs);
  }
}

}  // namespace
