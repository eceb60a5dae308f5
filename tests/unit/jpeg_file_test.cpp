/*
 * Tests the JPEG reader on a small image built in memory. The image has a start marker, an
 * application segment, a frame header holding the size, a scan and an end marker.
 * ReadJpegDimensions must find the size past the earlier segment and refuse non-JPEG, empty or cut
 * input. IsCompleteJpeg must refuse every copy cut short of the full length.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "jpeg_file.h"

namespace {

// A JPEG's structure, with a stand-in for the compressed data.
std::string Jpeg(int width, int height, bool progressive = false) {
  std::string bytes = "\xFF\xD8";
  bytes += std::string("\xFF\xE1\x00\x08" "Exif", 8) + std::string(2, '\0');  // APP1, 8 bytes
  // Baseline and progressive images use different frame markers, and the reader has to accept
  // both.
  bytes += progressive ? "\xFF\xC2" : "\xFF\xC0";
  bytes += std::string("\x00\x0B\x08", 3);
  // The frame header stores height before width, each as two big-endian bytes, so 4000 is written
  // as 0x0F then 0xA0. Two bytes also cap either edge at 65535.
  bytes += static_cast<char>(height >> 8);
  bytes += static_cast<char>(height & 0xFF);
  bytes += static_cast<char>(width >> 8);
  bytes += static_cast<char>(width & 0xFF);
  bytes += std::string("\x01\x01\x11\x00", 4);
  bytes += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
  bytes += "entropy-coded data";
  return bytes + "\xFF\xD9";
}

std::optional<Box> Dimensions(const std::string& bytes) {
  std::istringstream in(bytes);
  return ReadJpegDimensions(in);
}

bool Complete(const std::string& bytes) {
  std::istringstream in(bytes);
  return IsCompleteJpeg(in);
}

TEST(ReadJpegDimensions, ReadsTheFrameHeaderPastOtherSegments) {
  for (const bool progressive : {false, true}) {
    const std::optional<Box> size = Dimensions(Jpeg(4000, 3000, progressive));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 4000);
    EXPECT_EQ(size->height, 3000);
  }
  EXPECT_FALSE(Dimensions("\x89PNG\r\n\x1a\n"));
  EXPECT_FALSE(Dimensions(""));
  EXPECT_FALSE(Dimensions(Jpeg(4000, 3000).substr(0, 12)));  // cut inside the APP1 segment
}

TEST(IsCompleteJpeg, RefusesEveryCopyThatWasCutShort) {
  const std::string whole = Jpeg(800, 600);
  EXPECT_TRUE(Complete(whole));
  // Every prefix, from zero bytes up to one byte short, must fail, so no truncation point is
  // missed.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_FALSE(Complete(whole.substr(0, size))) << "cut after " << size << " bytes";
  }
  // A zero-filled buffer longer than the real image has no start marker and must still be refused.
  EXPECT_FALSE(Complete(std::string(5000, '\0')));
}

}  // namespace
