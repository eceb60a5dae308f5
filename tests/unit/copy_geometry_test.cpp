#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "copy_arguments.h"
#include "copy_geometry.h"
#include "copy_mark.h"

namespace {

struct DecodeCase {
  long width;
  long height;
  long box;
  long hint_width;  // 0: decoded at full size
  long hint_height;
  long decoded_width;  // what ImageMagick's reader then gives
  long decoded_height;
};

TEST(ReducedDecodeSize, IsTheSmallestScaleThatHoldsTheCopy) {
  const DecodeCase cases[] = {
      {4000, 3000, 800, 800, 600, 1000, 750},    // 12 MP: 1/4 (1/8 would be 500x375)
      {3000, 4000, 800, 600, 800, 750, 1000},    // the same, portrait
      {6000, 4000, 800, 800, 533, 1500, 1000},   // 24 MP: 1/4
      {6400, 4800, 800, 800, 600, 800, 600},     // exactly eight times: 1/8, no resize left
      {1632, 1224, 800, 800, 600, 816, 612},     // 2 MP: a half still holds the copy
      {1600, 1600, 800, 800, 800, 800, 800},     // exactly twice
      {1599, 1200, 800, 0, 0, 1599, 1200},       // a hair under twice
      {3199, 2400, 800, 800, 600, 1200, 900},    // 3/8: under four times the copy
      {4001, 2999, 800, 800, 600, 1001, 750},    // each edge rounded up
      {17000, 8000, 800, 800, 376, 2125, 1000},  // a panorama beyond ImageMagick's limits here
      {65500, 65500, 800, 800, 800, 8188, 8188}, // 1/8 is the smallest there is
      {800, 600, 1600, 0, 0, 800, 600},          // a copy larger than the source
      {13000, 10000, 65535, 0, 0, 13000, 10000}, // the largest box
      {4000, 3000, 1, 1, 1, 500, 375},           // the smallest box: a 1x1 copy
  };
  for (const DecodeCase& c : cases) {
    const std::optional<Box> hint = ReducedDecodeSize(c.width, c.height, Box{c.box, c.box});
    const std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) +
                              " in " + std::to_string(c.box);
    const Box decoded = JpegDecodedSize(c.width, c.height, hint);
    EXPECT_EQ(decoded.width, c.decoded_width) << label;
    EXPECT_EQ(decoded.height, c.decoded_height) << label;
    if (c.hint_width == 0) {
      EXPECT_FALSE(hint) << label;
      continue;
    }
    ASSERT_TRUE(hint) << label;
    EXPECT_EQ(hint->width, c.hint_width) << label;
    EXPECT_EQ(hint->height, c.hint_height) << label;
    const Box copy = FitInBox(c.width, c.height, Box{c.box, c.box});
    EXPECT_GE(decoded.width, copy.width) << label;  // never below the copy
    EXPECT_GE(decoded.height, copy.height) << label;
  }
}

TEST(BoxReduction, IsTheLargestWholeFactorThatHoldsTheCopy) {
  struct ReductionCase {
    long width, height, box, reduction;
  };
  const ReductionCase cases[] = {
      {1632, 1224, 800, 2},    // a 2 MP PNG: 816x612 for an 800x600 copy
      {1599, 1200, 800, 1},    // a hair under twice: resized as it is
      {4032, 3024, 800, 5},    // 12 MP: 806x605
      {3024, 4032, 800, 5},    // the same, portrait
      {2001, 1333, 500, 4},    // 500x333 from 500x333
      {800, 600, 1600, 1},     // enlarged
      {1000, 3, 800, 1},       // a strip: its short edge holds no reduction
      {4000, 3000, 1, 3000},   // the smallest box: still 1x1 at least
      {0, 100, 800, 1},        // no size known
  };
  for (const ReductionCase& c : cases) {
    const long reduction = BoxReduction(c.width, c.height, Box{c.box, c.box});
    EXPECT_EQ(reduction, c.reduction) << c.width << "x" << c.height << " in " << c.box;
    if (reduction == 1) continue;
    const Box copy = FitInBox(c.width, c.height, Box{c.box, c.box});
    EXPECT_GE(c.width / reduction, copy.width) << c.width << "x" << c.height;  // never below
    EXPECT_GE(c.height / reduction, copy.height) << c.width << "x" << c.height;
  }
}

TEST(CopyArguments, AReducedPictureIsAveragedInBlocksJustBeforeItsResize) {
  CopyRecipe recipe{"/p/a.png", std::nullopt, "", Box{806, 605}, true, {}, "PNG", {}};
  for (const auto& [reduction, percent] : std::vector<std::pair<long, std::string>>{
           {2, "50%"}, {3, "33.333333%"}, {5, "20%"}, {7, "14.285714%"}, {3000, "0.033333%"}}) {
    recipe.box_reduction = reduction;
    const std::vector<std::string> args = CopyArguments(recipe);
    const auto scale = std::find(args.begin(), args.end(), "-scale");
    ASSERT_NE(scale, args.end()) << reduction;
    EXPECT_EQ(std::vector<std::string>(scale, scale + 4),
              (std::vector<std::string>{"-scale", percent, "-resize", "806x605!"}))
        << reduction;
  }
  recipe.box_reduction = 1;
  const std::vector<std::string> args = CopyArguments(recipe);
  EXPECT_EQ(std::find(args.begin(), args.end(), "-scale"), args.end());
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

TEST(BatchArguments, EachCopyRecordsTheImageItWasMadeOf) {
  const CopyRecipe plain{"/p/a.png", std::nullopt, "", Box{100, 100}, false, {}, "PNG", {}};
  const CopyRecipe reduced{"/p/b.jpg", Box{200, 150}, "", Box{100, 75}, true, {}, "JPEG", {}};
  const std::vector<std::string> args = BatchArguments(
      {plain, reduced, plain}, {"r/.t0.jpg", "r/.t1.jpg", "r/.t2.jpg"},
      {"r/.t3.txt", "r/.t4.txt", "r/.t5.txt"});
  // A decode size is unset only after one was set (ImageMagick 6 refuses
  // otherwise); a placeholder after each read takes the steps of a source
  // that cannot be read; the last image stays for the final output.
  const std::vector<std::string> expected = {
      "-limit", "thread", "1",
      "(", "PNG:/p/a.png[0]", "null:", "-delete", "1", "-background", "#FFFFFF", "-alpha", "remove",
      "-resize", "100x100", "-set", "comment", kCopyMark, "-set", "pixshrink-record",
      "\x1e" "0\t%i\x1f",
      "-format", "%[pixshrink-record]", "-write", "info:r/.t3.txt", "-write", "jpg:r/.t0.jpg", "+delete", ")",
      "(", "-define", "jpeg:size=200x150", "JPEG:/p/b.jpg[0]", "null:", "-delete", "1", "-background",
      "#FFFFFF", "-alpha", "remove", "-resize", "100x75!", "-set", "comment", kCopyMark,
      "-set", "pixshrink-record",
      "\x1e" "1\t%i\x1f", "-format", "%[pixshrink-record]", "-write", "info:r/.t4.txt",
      "-write", "jpg:r/.t1.jpg", "+delete", ")",
      "(", "+define", "jpeg:size", "PNG:/p/a.png[0]", "null:", "-delete", "1", "-background",
      "#FFFFFF", "-alpha", "remove", "-resize", "100x100", "-set", "comment", kCopyMark,
      "-set", "pixshrink-record",
      "\x1e" "2\t%i\x1f", "-format", "%[pixshrink-record]", "-write", "info:r/.t5.txt",
      "-write", "jpg:r/.t2.jpg", ")",
      "null:"};
  EXPECT_EQ(args, expected);
  EXPECT_EQ(BatchRecord(1, "/p/b.jpg"), "\x1e" "1\t/p/b.jpg\x1f");
}

}  // namespace
