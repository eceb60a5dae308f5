/*
 * Replays every file kept under the fuzz regression folder through the check for its target, and
 * expects each check to return an empty string.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz_checks.h"

namespace {

namespace fs = std::filesystem;

// Every input kept from fuzzing (seeds and whatever once failed) still holds.
TEST(FuzzRegressions, KeptInputsStillPass) {
  // Each subfolder name is paired with the check that reads its files. A missing subfolder stops
  // the test instead of letting it pass with nothing read.
  const std::pair<const char*, std::string (*)(const std::string&)> targets[] = {
      {"preferences", CheckPreferencesText},
      {"command_line", CheckCommandLine},
      {"image_header", CheckImageHeader},
      {"file_name", CheckFileName},
  };
  for (const auto& [target, check] : targets) {
    const fs::path folder = fs::path(FUZZ_REGRESSIONS_DIR) / target;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
      // Read in binary and whole, so zero bytes and line endings reach the check untouched.
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      EXPECT_EQ(check(bytes.str()), "") << entry.path();
    }
  }
}

}  // namespace
