#include <gtest/gtest.h>

#include <sstream>

#include "copy_facts.h"
#include "size_steps.h"

namespace {

// libjpeg's luminance table as stored, and its scaling for a quality.
const int kLuminance[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                            26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                            56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                            95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};

std::string Segment(int marker, const std::string& body) {
  const std::size_t length = body.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)} + body;
}

std::string JpegWith(const std::string& segments) {
  return "\xFF\xD8" + segments + Segment(0xDA, std::string(6, '\0')) + "data\xFF\xD9";
}

std::string TableFor(int quality) {
  std::string table(1, '\0');
  const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  for (const int base : kLuminance) {
    const int value = std::min(255, std::max(1, (base * scale + 50) / 100));
    table += static_cast<char>(value);
  }
  return table;
}

std::optional<int> QualityOf(const std::string& jpeg) {
  std::istringstream in(jpeg);
  return JpegQuality(in);
}

TEST(JpegQuality, TheQualityWhoseScaledTableTheCopyHolds) {
  for (const int quality : {5, 37, 50, 60, 79, 84, 92, 100}) {
    EXPECT_EQ(QualityOf(JpegWith(Segment(0xE0, "JFIF") + Segment(0xDB, TableFor(quality)))),
              quality);
  }
  // Another writer's table: the nearest quality.
  std::string odd = TableFor(75);
  odd[10] = static_cast<char>(odd[10] + 3);
  EXPECT_EQ(QualityOf(JpegWith(Segment(0xDB, odd))), 75);
  EXPECT_FALSE(QualityOf(JpegWith(Segment(0xE0, "JFIF"))));
  EXPECT_FALSE(QualityOf(JpegWith(Segment(0xDB, "\x00short"))));
  EXPECT_FALSE(QualityOf("not a jpeg"));
}

// A TIFF structure with IFD0 holding a GPS pointer, and the GPS directory
// holding `gps_tags`; `pointer` overrides where the pointer leads.
std::string Tiff(bool big, const std::vector<int>& gps_tags, long pointer = 26) {
  const auto number = [big](unsigned long value, int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i) {
      const int shift = 8 * (big ? size - 1 - i : i);
      bytes += static_cast<char>((value >> shift) & 0xFF);
    }
    return bytes;
  };
  std::string tiff = big ? "MM" : "II";
  tiff += number(42, 2) + number(8, 4);
  tiff += number(1, 2) + number(0x8825, 2) + number(4, 2) + number(1, 4) + number(pointer, 4);
  tiff += number(0, 4);  // no next directory; the GPS one begins at 26
  tiff += number(gps_tags.size(), 2);
  for (const int tag : gps_tags) tiff += number(tag, 2) + number(1, 2) + number(1, 4) + number(0, 4);
  return tiff + number(0, 4);
}

TEST(CarriesGpsPosition, ALatitudeOrLongitudeInTheGpsDirectory) {
  for (const bool big : {false, true}) {
    EXPECT_TRUE(TiffCarriesGpsPosition(Tiff(big, {0, 1, 2, 3})));
    EXPECT_TRUE(TiffCarriesGpsPosition(Tiff(big, {4})));
    EXPECT_FALSE(TiffCarriesGpsPosition(Tiff(big, {0, 1, 6})));  // version, altitude
    EXPECT_FALSE(TiffCarriesGpsPosition(Tiff(big, {2}, 4000)));  // points past the end
    EXPECT_FALSE(TiffCarriesGpsPosition(Tiff(big, {2}, 2)));
  }
  EXPECT_FALSE(TiffCarriesGpsPosition("II"));
  const std::string exif = std::string("Exif\0\0", 6);
  std::istringstream with(JpegWith(Segment(0xE1, exif + Tiff(false, {2}))));
  EXPECT_TRUE(CarriesGpsPosition(with));
  std::istringstream xmp(JpegWith(Segment(0xE1, "http://ns.adobe.com/xap/1.0/" + Tiff(false, {2}))));
  EXPECT_FALSE(CarriesGpsPosition(xmp));
}

TEST(FewerPixelSteps, ATenthOfTheEdgeAtMostDownToTheSmallest) {
  for (const Box& copy : {Box{800, 533}, Box{533, 800}, Box{1920, 1080}, Box{70, 10}, Box{65, 65}}) {
    const std::vector<Box> steps = FewerPixelSteps(copy);
    ASSERT_FALSE(steps.empty());
    const bool wide = copy.width >= copy.height;
    long before = wide ? copy.width : copy.height;
    for (const Box& step : steps) {
      const long edge = wide ? step.width : step.height;
      const long other = wide ? step.height : step.width;
      EXPECT_LT(edge, before);
      EXPECT_GE(edge, before - before / 10 - (before < 10 ? 1 : 0));
      // In proportion, to the pixel.
      const double expected = static_cast<double>(wide ? copy.height : copy.width) * edge /
                              (wide ? copy.width : copy.height);
      EXPECT_NEAR(other, std::max(1.0, expected), 0.5 + 1e-9);
      before = edge;
    }
    EXPECT_EQ(before, kSmallestEdge);
  }
  EXPECT_EQ(FewerPixelSteps({800, 533})[0].width, 720);
  EXPECT_TRUE(FewerPixelSteps({64, 48}).empty());
  EXPECT_TRUE(FewerPixelSteps({40, 64}).empty());
}

TEST(StepAfterMiss, NeverPassesAStepThatMayFit) {
  const std::vector<Box> steps = FewerPixelSteps({800, 600});
  // Bytes in proportion to pixels would fit at a quarter of them: the first
  // step with at most a quarter is next, none before it is skipped that has fewer.
  const std::size_t next = StepAfterMiss(steps, 0, 400000, 100000);
  const double quarter = 720.0 * 540 / 4;
  EXPECT_LE(steps[next].width * steps[next].height, quarter);
  EXPECT_GT(steps[next - 1].width * steps[next - 1].height, quarter);
  EXPECT_EQ(StepAfterMiss(steps, 3, 101000, 100000), 4u);  // just over: the next one
  EXPECT_EQ(StepAfterMiss(steps, 0, 100000000, 10), steps.size() - 1);  // at most the last
  EXPECT_EQ(StepAfterMiss(steps, steps.size() - 1, 2000, 1000), steps.size());
}

TEST(CopyLikelyOver, JudgedFromTheSourcesBytesPerPixel) {
  const double twelve = 4000.0 * 3000;
  const double copy = 800.0 * 600;
  // A sharp 12 MP JPEG of 5.4 MB: its 800-pixel copy came to 435 KB.
  EXPECT_TRUE(CopyLikelyOver(5400000, twelve, copy, 1.0, 300000));
  // A smooth one of 2.6 MB: 140 KB.
  EXPECT_FALSE(CopyLikelyOver(2600000, twelve, copy, 1.0, 300000));
  EXPECT_TRUE(CopyLikelyOver(2600000, twelve, copy, 1.0, 100000));
  // HEIC takes about half a JPEG's bytes.
  EXPECT_TRUE(CopyLikelyOver(2700000, twelve, copy, 2.0, 300000));
  // Enlarged: about the source's own bytes.
  EXPECT_FALSE(CopyLikelyOver(20000, 320.0 * 240, copy, 1.0, 30000));
  EXPECT_TRUE(CopyLikelyOver(40000, 320.0 * 240, copy, 1.0, 30000));
  EXPECT_FALSE(CopyLikelyOver(40000, 0, copy, 1.0, 30000));
}

TEST(LimitText, AsTheConsoleSaysIt) {
  EXPECT_EQ(LimitText(300000), "300 KB");
  EXPECT_EQ(LimitText(1000000), "1 MB");
  EXPECT_EQ(LimitText(1500000), "1.5 MB");
  EXPECT_EQ(LimitText(307200), "307 KB");
  EXPECT_EQ(LimitText(999), "999 bytes");
}

}  // namespace
