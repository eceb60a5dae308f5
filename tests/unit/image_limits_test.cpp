#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "image_limits.h"

namespace {

const char kDebianLimits[] =
    "Resource limits:\n  Width: 16KP\n  Height: 16KP\n  List length: unlimited\n"
    "  Area: 128MP\n  Memory: 256MiB\n  Map: 512MiB\n  Disk: 1GiB\n";

TEST(ExceedsResourceLimits, ComparesWithTheListedLimits) {
  struct Case {
    long width, height;
    const char* listing;
    bool beyond;
  };
  const Case cases[] = {
      {16000, 10, kDebianLimits, false}, {16001, 10, kDebianLimits, true},
      {10, 16001, kDebianLimits, true},  {12000, 10666, kDebianLimits, false},  // 127.99 MP
      {12000, 10700, kDebianLimits, true},                                       // 128.4 MP
      {16001, 16001, "Resource limits:\n  Width: unlimited\n", false},
      {16001, 16001, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExceedsResourceLimits(Box{c.width, c.height}, c.listing), c.beyond)
        << c.width << "x" << c.height;
  }
}

TEST(BeyondPixelCache, TheSilentFailureOfLargeScans) {
  EXPECT_TRUE(BeyondPixelCache(Box{6614, 9354}, kDebianLimits));   // A4 at 800 dpi
  EXPECT_TRUE(BeyondPixelCache(Box{6614, 9020}, kDebianLimits));
  EXPECT_FALSE(BeyondPixelCache(Box{6614, 9019}, kDebianLimits));
  EXPECT_FALSE(BeyondPixelCache(Box{4000, 3000}, kDebianLimits));
  EXPECT_FALSE(BeyondPixelCache(Box{6614, 9354}, "Resource limits:\n  Map: unlimited\n"));
}

TEST(ImageDimensions, FromPngAndGifHeaders) {
  std::istringstream png(std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x42\x68\0\0\0\x0a", 24));
  const std::optional<Box> png_size = ImageDimensions(png);
  ASSERT_TRUE(png_size);
  EXPECT_EQ(png_size->width, 17000);
  EXPECT_EQ(png_size->height, 10);

  std::istringstream gif(std::string("GIF89a\x20\x03\x58\x02", 10));
  const std::optional<Box> gif_size = ImageDimensions(gif);
  ASSERT_TRUE(gif_size);
  EXPECT_EQ(gif_size->width, 800);
  EXPECT_EQ(gif_size->height, 600);

  std::istringstream text("hello, no image here");
  EXPECT_FALSE(ImageDimensions(text));
}

TEST(BeyondOurLimits, TheLimitsEveryRunGets) {
  struct Case {
    long width, height;
    bool beyond;
  };
  const Case cases[] = {
      {16000, 8000, false},  {16001, 10, true},     {10, 16001, true},
      {30000, 30000, true},  // the 109 KB PNG bomb
      {11313, 11313, false}, // 127.98 MP
      {11314, 11314, true},  // 128.01 MP
      {8188, 8188, false},   // a 65500x65500 JPEG decoded at 1/8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BeyondOurLimits(Box{c.width, c.height}), c.beyond) << c.width << "x" << c.height;
  }
  // The same limits as ImageMagick's own listing then shows.
  const std::vector<std::string> args = LimitArguments();
  std::string listing;
  for (std::size_t i = 0; i + 2 < args.size(); i += 3) {
    EXPECT_EQ(args[i], "-limit");
    listing += "  " + std::string(1, static_cast<char>(std::toupper(args[i + 1][0]))) +
               args[i + 1].substr(1) + ": " + args[i + 2] + "\n";
  }
  for (const Case& c : cases) {
    EXPECT_EQ(ExceedsResourceLimits(Box{c.width, c.height}, listing), c.beyond) << listing;
  }
}

}  // namespace
