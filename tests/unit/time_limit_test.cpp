/*
 * Tests the per-source time limit: reading the setting, the ImageMagick arguments for a batch, the
 * message for a source that ran out of time, and how ImageMagick's own limit is recognised in its
 * error output.
 */
#include <gtest/gtest.h>

#include "failure_reason.h"
#include "time_limit.h"

namespace {

TEST(TimeLimit, TheSettingShortensItOnly) {
  // Only a plain positive number that is not too large is taken; unset, empty, zero, negative,
  // suffixed or oversized values fall back to the default.
  const std::pair<const char*, int> cases[] = {
      {nullptr, kDefaultSecondsPerSource}, {"", kDefaultSecondsPerSource}, {"2", 2},
      {"1", 1}, {"0", kDefaultSecondsPerSource}, {"-5", kDefaultSecondsPerSource},
      {"3s", kDefaultSecondsPerSource}, {"99999", kDefaultSecondsPerSource},
      {"120", 120},
  };
  for (const auto& [setting, seconds] : cases) {
    EXPECT_EQ(SecondsPerSourceFrom(setting), seconds) << (setting ? setting : "(unset)");
  }
}

TEST(TimeLimit, ABatchHasTheTimeOfAllItsSources) {
  EXPECT_EQ(TimeLimitArguments(120, 1), (std::vector<std::string>{"-limit", "time", "120"}));
  // Forty sources at 120 s each share one limit: 40 × 120 = 4800.
  EXPECT_EQ(TimeLimitArguments(120, 40), (std::vector<std::string>{"-limit", "time", "4800"}));
  EXPECT_EQ(TookTooLong(120), "took longer than 120 s to read");
}

// ImageMagick 6's phrase and ImageMagick 7's tag; nothing else.
TEST(TimeLimit, ImageMagicksOwnLimitIsToldApart) {
  EXPECT_TRUE(MentionsTimeLimit(
      "convert-im6.q16: time limit exceeded `' @ fatal/cache.c/GetImagePixelCache/1760.\n"));
  EXPECT_TRUE(MentionsTimeLimit("magick.exe: TimeLimitExceeded `a.svg' @ fatal/cache.c/1820."));
  EXPECT_FALSE(MentionsTimeLimit("convert: width or height exceeds limit `a.png'"));
  EXPECT_FALSE(MentionsTimeLimit(""));
}

}  // namespace
