#include <gtest/gtest.h>

#include "copy_arguments.h"
#include "copy_geometry.h"

namespace {

struct DecodeCase {
  long width;
  long height;
  long box;
  long hint_width;  // 0: decoded at full size
  long hint_height;
};

TEST(ReducedDecodeSize, IsTwiceTheCopyAndNeverLargerThanTheSource) {
  const DecodeCase cases[] = {
      {4000, 3000, 800, 1600, 1200},   // 12 MP photo: a quarter of the pixels
      {3000, 4000, 800, 1200, 1600},   // the same, portrait
      {1632, 1224, 800, 0, 0},         // 2 MP: twice the copy is nearly the whole image
      {1600, 1600, 800, 0, 0},         // exactly twice: nothing to gain
      {3199, 2400, 800, 0, 0},         // a hair under twice the copy's width
      {3200, 2400, 800, 1600, 1200},   // exactly four times the copy's area
      {17000, 8000, 800, 1600, 752},   // a panorama beyond ImageMagick's limits here
      {800, 600, 1600, 0, 0},          // a copy larger than the source
      {13000, 10000, 65535, 0, 0},     // the largest box
      {4000, 3000, 1, 2, 2},           // the smallest box: a 1x1 copy
  };
  for (const DecodeCase& c : cases) {
    const std::optional<Box> hint = ReducedDecodeSize(c.width, c.height, Box{c.box, c.box});
    const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) +
                              " in " + std::to_string(c.box);
    if (c.hint_width == 0) {
      EXPECT_FALSE(hint) << label;
      continue;
    }
    ASSERT_TRUE(hint) << label;
    EXPECT_EQ(hint->width, c.hint_width) << label;
    EXPECT_EQ(hint->height, c.hint_height) << label;
    EXPECT_LE(hint->width * 2, c.width) << label;
    EXPECT_LE(hint->height * 2, c.height) << label;
  }
}

TEST(FitInBox, RoundsAsImageMagickDoes) {
  struct FitCase {
    long width, height, box, fit_width, fit_height;
  };
  const FitCase cases[] = {
      {4000, 3000, 800, 800, 600}, {1000, 3, 800, 800, 2},  {3, 1000, 800, 2, 800},
      {100, 50, 800, 800, 400},    {10000, 1, 800, 800, 1}, {1333, 1000, 100, 100, 75},
  };
  for (const FitCase& c : cases) {
    const Box fit = FitInBox(c.width, c.height, Box{c.box, c.box});
    EXPECT_EQ(fit.width, c.fit_width) << c.width << "x" << c.height;
    EXPECT_EQ(fit.height, c.fit_height) << c.width << "x" << c.height;
  }
}

TEST(BatchArguments, UnsetsADecodeSizeOnlyAfterOneWasSet) {
  const CopyRecipe plain{"/p/a.png", std::nullopt, "", Box{100, 100}, false, {}};
  const CopyRecipe reduced{"/p/b.jpg", Box{200, 150}, "", Box{100, 75}, true, {}};
  const std::vector<std::string> args =
      BatchArguments({plain, reduced, plain, plain}, {"r/.t0.jpg", "r/.t1.jpg", "r/.t2.jpg"});
  const std::vector<std::string> expected = {
      "-limit", "thread", "1",
      "(", "/p/a.png[0]", "-background", "#FFFFFF", "-alpha", "remove", "-resize", "100x100",
      "-write", "jpg:r/.t0.jpg", "+delete", ")",
      "(", "-define", "jpeg:size=200x150", "/p/b.jpg[0]", "-background", "#FFFFFF", "-alpha",
      "remove", "-resize", "100x75!", "-write", "jpg:r/.t1.jpg", "+delete", ")",
      "(", "+define", "jpeg:size", "/p/a.png[0]", "-background", "#FFFFFF", "-alpha", "remove",
      "-resize", "100x100", "-write", "jpg:r/.t2.jpg", "+delete", ")",
      "(", "/p/a.png[0]", "-background", "#FFFFFF", "-alpha", "remove", "-resize", "100x100", ")",
      "jpg:-"};
  EXPECT_EQ(args, expected);
}

}  // namespace
