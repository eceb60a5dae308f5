/*
 * Checks that saving preferences writes exactly a size line and a folder line, prints one line
 * saying whether it worked, and leaves no temporary file behind. Loading must read that file back
 * from several text encodings. Each test runs in its own folder: the fixture points XDG_DATA_HOME
 * at a fresh temporary folder and restores the old value afterwards. File() names the path the
 * tests expect under that folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "preferences.h"

namespace {

namespace fs = std::filesystem;

// Opened in binary so the exact bytes, CR characters included, are compared.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Points the install folder at a fresh temporary folder for one test.
class SavePreferencesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps this folder apart from other runs, and remove_all clears anything a
    // stopped run left behind.
    root_ = fs::temp_directory_path() / ("pixshrink-save-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Whether the variable was set, and its value, are recorded so that TearDown can restore or
    // unset it exactly.
    const char* old = getenv("XDG_DATA_HOME");
    had_old_ = old != nullptr;
    if (had_old_) old_ = old;
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
  }
  void TearDown() override {
    if (had_old_) {
      setenv("XDG_DATA_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    fs::remove_all(root_);
  }
  fs::path File() const { return root_ / "pixshrink" / "pixshrink_preferences.txt"; }

  fs::path root_;
  bool had_old_ = false;
  std::string old_;
};

TEST_F(SavePreferencesTest, WritesExactlyTwoLinesOverLongerContentAndLoadsThemBack) {
  fs::create_directories(File().parent_path());
  // The old content is longer than the new, so finding only the two new lines afterwards shows
  // that the file was replaced, not overwritten in place with a leftover tail.
  std::ofstream(File()) << "1234567\nsomething much longer than before\nthird line\n";

  testing::internal::CaptureStdout();
  EXPECT_TRUE(SavePreferences(Preferences{"640", "thumbs"}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Preferences updated.\n");

  EXPECT_EQ(ReadAll(File()), "640\nthumbs\n");
  const Preferences loaded = LoadPreferences();
  EXPECT_EQ(loaded.OutputSize, "640");
  EXPECT_EQ(loaded.OutputFolder, "thumbs");
  // A single entry in the folder shows that the file used for writing was renamed into place, not
  // left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(File().parent_path()), {}), 1)
      << "no temporary file is left behind";
}

TEST_F(SavePreferencesTest, CreatesAMissingInstallFolder) {
  testing::internal::CaptureStdout();
  // Default preferences save as "800" and "resized", and the pixshrink folder, absent here, must
  // be created.
  EXPECT_TRUE(SavePreferences(Preferences{}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Preferences updated.\n");
  EXPECT_EQ(ReadAll(File()), "800\nresized\n");
}

TEST_F(SavePreferencesTest, AFailedSaveSaysSoAndNamesTheFile) {
  // A regular file where the folder should be makes the save fail. The blocking file must come
  // through untouched.
  std::ofstream(root_ / "pixshrink") << "a file where the install folder should be";

  testing::internal::CaptureStdout();
  EXPECT_FALSE(SavePreferences(Preferences{"640", "thumbs"}));
  const std::string said = testing::internal::GetCapturedStdout();
  // rfind(..., 0) returning 0 means the output begins with this text. Anything after the path,
  // such as a reason, is allowed.
  EXPECT_EQ(said.rfind("Preferences not saved: cannot write " + File().string(), 0), 0u) << said;
  EXPECT_EQ(said.find("Preferences updated."), std::string::npos);
  EXPECT_EQ(ReadAll(root_ / "pixshrink"), "a file where the install folder should be");
}

TEST_F(SavePreferencesTest, AFailedRenameKeepsTheOldFileWhole) {
  // A folder in the file's place: the new text cannot be renamed over it.
  fs::create_directories(File() / "kept");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(SavePreferences(Preferences{"640", "thumbs"}));
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fs::is_directory(File() / "kept"));
  EXPECT_EQ(std::distance(fs::directory_iterator(File().parent_path()), {}), 1)
      << "the temporary file is removed";
}

TEST_F(SavePreferencesTest, AReadOnlyFileIsLeftAsItIsAndNamed) {
  fs::create_directories(File().parent_path());
  std::ofstream(File()) << "640\nthumbs\n";
  // With only read bits set, the save must refuse and name the file, leaving both its content and
  // its permission bits as they were.
  fs::permissions(File(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  testing::internal::CaptureStdout();
  EXPECT_FALSE(SavePreferences(Preferences{"320", "small"}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Preferences not saved: " + File().string() + " is read-only\n");
  EXPECT_EQ(ReadAll(File()), "640\nthumbs\n");
  EXPECT_EQ(fs::status(File()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(File().parent_path()), {}), 1);
}

TEST_F(SavePreferencesTest, LoadsTheEncodingsEditorsSaveAndWritesUtf8) {
  fs::create_directories(File().parent_path());
  // Lengths are given explicitly because the UTF-16 strings hold NUL bytes that would end a plain
  // literal. Every variant holds "500" and a folder name with a non-ASCII letter. Each must load
  // as the same UTF-8 text and save back as UTF-8 with LF endings and no mark.
  const std::pair<const char*, std::string> files[] = {
      {"UTF-16 LE", std::string("\xFF\xFE" "5\0" "0\0" "0\0" "\r\0\n\0" "r\0\xE9\0" "s\0", 18)},
      {"UTF-16 BE", std::string("\xFE\xFF" "\0" "5\0" "0\0" "0\0\n\0r\0\xE9\0s", 16)},
      {"Windows-1252", "500\r\nr\xE9s\r\n"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" "500\nr\xC3\xA9s\n"},
  };
  for (const auto& [name, bytes] : files) {
    // Written in binary so NUL and CR bytes reach the file unchanged.
    std::ofstream(File(), std::ios::binary) << bytes;
    const Preferences loaded = LoadPreferences();
    EXPECT_EQ(loaded.OutputSize, "500") << name;
    EXPECT_EQ(loaded.OutputFolder, "r\xC3\xA9s") << name;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SavePreferences(loaded)) << name;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadAll(File()), "500\nr\xC3\xA9s\n") << name;
  }
}

}  // namespace
