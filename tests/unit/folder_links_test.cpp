#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "folder_links.h"
#include "os.h"

namespace {

namespace fs = std::filesystem;

TEST(IsWithinFolder, OnlyWhatLiesBelowTheFolderByWholeParts) {
  const struct {
    const char* folder;
    const char* path;
    bool within;
  } cases[] = {
      {"/d/drop", "/d/drop/a.png", true},
      {"/d/drop", "/d/drop/sub/a.png", true},
      {"/d/drop/", "/d/drop/a.png", true},
      {"/", "/etc/passwd", true},
      {"/d/drop", "/d/drop", false},           // the folder itself is no file in it
      {"/d/drop", "/d/drop/", false},
      {"/d/drop", "/d/dropped/a.png", false},  // a name that only begins alike
      {"/d/drop", "/d/a.png", false},
      {"/d/drop", "/d/drop/../secret.png", false},
      {"/d/drop", "/d/drop/sub/../../secret.png", false},
      {"/d/drop", "/D/drop/a.png", false},     // resolved paths carry their true case
      {"", "/d/drop/a.png", false},            // a folder that could not be resolved
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWithinFolder(c.folder, c.path), c.within) << c.folder << " " << c.path;
  }
}

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder with a file, links within it and out of it, and a private file
// beside it; the current folder is the dropped one while a case runs, as in
// the adapter.
class HeldFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("pixshrink-held-test-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "drop" / "sub");
    fs::create_directories(root_ / "private");
    std::ofstream(root_ / "drop" / "photo.png") << "inside";
    std::ofstream(root_ / "drop" / "sub" / "inner.png") << "inner";
    std::ofstream(root_ / "private" / "secret.png") << "secret";
    fs::create_symlink("photo.png", root_ / "drop" / "alias.png");
    fs::create_symlink("sub/inner.png", root_ / "drop" / "deeper.png");
    fs::create_symlink(root_ / "drop" / "photo.png", root_ / "drop" / "absolute.png");
    fs::create_symlink(root_ / "private" / "secret.png", root_ / "drop" / "holiday.png");
    fs::create_symlink("../private/secret.png", root_ / "drop" / "escape.png");
    fs::create_symlink("holiday.png", root_ / "drop" / "chain.png");
    fs::create_symlink(root_ / "private", root_ / "drop" / "out");
    fs::create_symlink("out/secret.png", root_ / "drop" / "through.png");
    fs::create_symlink(root_ / "drop", root_ / "reached");  // the folder by a link of its own
    previous_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(root_);
  }
  fs::path root_;
  fs::path previous_;
};

TEST_F(HeldFilesTest, FilesWithinAreReadAndLinksOutOfTheFolderAreRefused) {
  const struct {
    const char* name;
    const char* contents;  // nullptr: refused as a link out of the folder
  } cases[] = {
      {"photo.png", "inside"}, {"alias.png", "inside"}, {"deeper.png", "inner"},
      {"absolute.png", "inside"}, {"holiday.png", nullptr}, {"escape.png", nullptr},
      {"chain.png", nullptr}, {"through.png", nullptr},
  };
  for (const char* dropped : {"drop", "reached"}) {
    fs::current_path(root_ / dropped);
    std::error_code error;
    const fs::path folder = adapter_os::ResolvedFolder(".", error);
    ASSERT_FALSE(error);
    adapter_os::HeldFiles held(folder);
    for (const auto& c : cases) {
      std::string problem;
      const fs::path path = held.Hold(c.name, problem);
      EXPECT_EQ(LeadsOutsideFolder(folder, c.name), c.contents == nullptr) << c.name;
      if (c.contents == nullptr) {
        EXPECT_EQ(path, fs::path()) << c.name;
        EXPECT_EQ(problem, kLinkOutsideReason) << c.name;
      } else {
        EXPECT_EQ(problem, "") << c.name;
        EXPECT_EQ(path.filename(), c.name);
        EXPECT_EQ(Contents(path), c.contents) << c.name;
      }
    }
  }
}

TEST_F(HeldFilesTest, AFileHeldIsReadAsCheckedWhateverTakesItsPlaceAfter) {
  fs::current_path(root_ / "drop");
  std::error_code error;
  const fs::path folder = adapter_os::ResolvedFolder(".", error);
  fs::path path;
  fs::path names;
  {
    adapter_os::HeldFiles held(folder);
    std::string problem;
    path = held.Hold("photo.png", problem);
    ASSERT_EQ(problem, "");
    names = path.parent_path();
    // Swapped for a link to the private file: what was checked is still
    // what is read.
    fs::rename("photo.png", "photo.old");
    fs::create_symlink(root_ / "private" / "secret.png", "photo.png");
    EXPECT_EQ(Contents(path), "inside");
    EXPECT_EQ(Contents("photo.png"), "secret");
  }
  // Ended: the names it made are gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
  EXPECT_FALSE(fs::exists(names));
  adapter_os::HeldFiles again(folder);
  std::string problem;
  EXPECT_EQ(again.Hold("photo.png", problem), fs::path());
  EXPECT_EQ(problem, kLinkOutsideReason);
  EXPECT_EQ(again.Hold("missing.png", problem), fs::path());
  EXPECT_EQ(problem, "no such file");
  EXPECT_EQ(again.Hold("sub", problem), fs::path());
  EXPECT_EQ(problem, "a folder that cannot be opened");
}

}  // namespace
