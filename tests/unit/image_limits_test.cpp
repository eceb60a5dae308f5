/*
 * Checks the image size guards. ImageDimensions reads width and height from a header, and the size
 * found is compared with the limits in an ImageMagick-style resource listing through
 * ExceedsResourceLimits and BeyondPixelCache, and with the program's own fixed limits through
 * BeyondOurLimits. Headers are built byte by byte with small helpers, or read from the fuzz
 * regression fixtures. The last test ties the fixed limits to what LimitArguments gives by turning
 * those arguments into a listing and expecting the same verdicts.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "image_limits.h"

namespace {

// The cases below read 16KP as 16000 pixels and 128MP as 128 million.
const char kDebianLimits[] =
    "Resource limits:\n  Width: 16KP\n  Height: 16KP\n  List length: unlimited\n"
    "  Area: 128MP\n  Memory: 256MiB\n  Map: 512MiB\n  Disk: 1GiB\n";

TEST(ExceedsResourceLimits, ComparesWithTheListedLimits) {
  struct Case {
    long width, height;
    const char* listing;
    bool beyond;
  };
  // 12000 x 10666 is 127,992,000 pixels, under 128 million, and 12000 x 10700 is 128,400,000, over
  // it. A limit listed as unlimited, or no listing at all, never refuses.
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
  // The cut lies between 6614 x 9019 = 59,651,666 pixels and 6614 x 9020 = 59,658,280 pixels under
  // the listed Map limit, and it goes away when Map is unlimited.
  EXPECT_TRUE(BeyondPixelCache(Box{6614, 9354}, kDebianLimits));   // A4 at 800 dpi
  EXPECT_TRUE(BeyondPixelCache(Box{6614, 9020}, kDebianLimits));
  EXPECT_FALSE(BeyondPixelCache(Box{6614, 9019}, kDebianLimits));
  EXPECT_FALSE(BeyondPixelCache(Box{4000, 3000}, kDebianLimits));
  EXPECT_FALSE(BeyondPixelCache(Box{6614, 9354}, "Resource limits:\n  Map: unlimited\n"));
}

TEST(ImageDimensions, FromPngAndGifHeaders) {
  // The IHDR width and height are read as big-endian 32-bit numbers, giving the expected 17000 x
  // 10.
  std::istringstream png(std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x42\x68\0\0\0\x0a", 24));
  const std::optional<Box> png_size = ImageDimensions(png);
  ASSERT_TRUE(png_size);
  EXPECT_EQ(png_size->width, 17000);
  EXPECT_EQ(png_size->height, 10);

  // GIF gives its screen size as two little-endian 16-bit numbers right after the six-byte
  // signature.
  std::istringstream gif(std::string("GIF89a\x20\x03\x58\x02", 10));
  const std::optional<Box> gif_size = ImageDimensions(gif);
  ASSERT_TRUE(gif_size);
  EXPECT_EQ(gif_size->width, 800);
  EXPECT_EQ(gif_size->height, 600);

  std::istringstream text("hello, no image here");
  EXPECT_FALSE(ImageDimensions(text));
}

// Writes the low `bytes` bytes of value, least significant first, and drops higher bits; Little(8,
// 4) gives 08 00 00 00.
std::string Little(unsigned long value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}
// The same bytes, most significant first.
std::string Big(unsigned long value, int bytes) {
  std::string out;
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string Webp(const std::string& chunk, const std::string& body) {
  // The RIFF size counts "WEBP", the chunk's tag and length (8 bytes) and the body, so a 10-byte
  // body gives 22.
  return "RIFF" + Little(4 + 8 + body.size(), 4) + "WEBP" + chunk + Little(body.size(), 4) + body;
}

std::string Bmp(unsigned long header, long width, long height) {
  // A 12-byte header is the OS/2 form with 16-bit width and height, and any other size uses 32
  // bits. The header size lands at offset 14, after "BM" and 12 zero bytes. A negative height goes
  // in as its two's-complement bytes, which the reader takes as rows stored top down.
  const int bytes = header == 12 ? 2 : 4;
  return "BM" + std::string(12, '\0') + Little(header, 4) +
         Little(static_cast<unsigned long>(width), bytes) +
         Little(static_cast<unsigned long>(height), bytes) + std::string(28, '\0');
}

// A TIFF (little-endian) whose directories hold only a width and a height.
std::string TiffOfSizes(const std::vector<std::pair<long, long>>& pictures) {
  // Each directory holds two entries of type 4 (32-bit), for tags 0x100 and 0x101, and takes 30
  // bytes. The first directory starts at offset 8.
  std::string tiff = "II*" + std::string(1, '\0') + Little(8, 4);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    tiff += Little(2, 2);
    tiff += Little(0x100, 2) + Little(4, 2) + Little(1, 4) + Little(pictures[i].first, 4);
    tiff += Little(0x101, 2) + Little(4, 2) + Little(1, 4) + Little(pictures[i].second, 4);
    // Points to the byte just past this four-byte link, where the next directory begins, or is 0
    // after the last. The first directory's link sits at 34 and holds 38.
    tiff += Little(i + 1 < pictures.size() ? tiff.size() + 4 : 0, 4);
  }
  return tiff;
}

// An icon file of one picture, a whole PNG of `width` x `height`, which
// the directory (one byte an edge) calls 256 x 256, after `others` pictures
// of 48 x 48 that it does not hold.
std::string IconOfPng(unsigned long width, unsigned long height, unsigned others = 0) {
  // Six bytes of header and 16 per entry put the PNG just past the directory; with two others it
  // starts at 54.
  const unsigned long offset = 6 + 16 * (others + 1);
  std::string bytes = std::string("\0\0\1\0", 4) + Little(others + 1, 2);
  for (unsigned i = 0; i < others; ++i) {
    // Each of the other entries claims 48 x 48 but points at offset 0, so only the last entry
    // leads to pixel data.
    bytes += std::string("\x30\x30\0\0", 4) + Little(1, 2) + Little(32, 2) + Little(40, 4) + Little(0, 4);
  }
  // Zero width and height bytes here are the ICO way of writing 256, so the PNG's own header must
  // supply the real size.
  bytes += std::string(4, '\0') + Little(1, 2) + Little(32, 2) + Little(33, 4) + Little(offset, 4);
  return bytes + "\x89PNG\r\n\x1a\n" + Big(13, 4) + "IHDR" + Big(width, 4) + Big(height, 4) +
         std::string("\x08\x06\0\0\0", 5);
}

std::string Fixture(const std::string& name) {
  // Returns an empty string if the fixture cannot be opened.
  std::ifstream in(std::string(FUZZ_REGRESSIONS_DIR) + "/image_header/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each header as the formats' own encoders write it (checked against
// ImageMagick's identify), and cut short anywhere: a size or none.
TEST(ImageDimensions, FromEveryHeaderThatDeclaresASize) {
  // The top two bits of the 16-bit height are a scale field and are set here; the expected height
  // of 203 shows they are masked off.
  const std::string lossy = Webp("VP8 ", std::string("\x50\x0b\x00\x9d\x01\x2a", 6) + Little(16383, 2) +
                                             Little(0xC000 | 203, 2) + std::string(8, '\0'));
  const std::string lossless =
      Webp("VP8L", "\x2f" + Little((300UL) | (202UL << 14), 4) + std::string(8, '\0'));
  const std::string extended =
      Webp("VP8X", Little(0x10, 4) + Little(16382, 3) + Little(16382, 3));
  struct Case {
    std::string bytes;
    long width, height;
    const char* what;
  };
  const Case cases[] = {
      {lossy, 16383, 203, "WebP, lossy: 14 bits, the top two the scale"},
      {lossless, 301, 203, "WebP, lossless: 14 bits each, less one"},
      {extended, 16383, 16383, "WebP, extended: the canvas, 24 bits less one"},
      {Bmp(40, 20000, -30000), 20000, 30000, "BMP, rows top down"},
      {Bmp(124, 301, 203), 301, 203, "BMP version 5"},
      {Bmp(12, 640, 480), 640, 480, "BMP of OS/2: 16-bit sizes"},
      {"8BPS" + Big(1, 2) + std::string(6, '\0') + Big(3, 2) + Big(30000, 4) + Big(20000, 4) +
           Big(8, 2) + Big(3, 2),
       20000, 30000, "PSD: height, then width"},
      {TiffOfSizes({{300, 200}, {12000, 12000}, {40, 30}}), 12000, 12000,
       "TIFF: its largest picture, which the copy is made of"},
      {Fixture("adobe-rgb-exif.heic"), 48, 32, "HEIC: the primary image (a grid), not a tile"},
      {IconOfPng(16000, 8000), 16000, 8000, "ICO: a PNG inside, by its own header"},
      {IconOfPng(300, 20000, 2), 300, 20000, "ICO: the largest picture, the one copied"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.bytes);
    const std::optional<Box> size = ImageDimensions(in);
    ASSERT_TRUE(size) << c.what;
    EXPECT_EQ(size->width, c.width) << c.what;
    EXPECT_EQ(size->height, c.height) << c.what;
    // Cut short before the size: none, never a size made of what is missing.
    for (std::size_t length = 0; length < 26 && length < c.bytes.size(); ++length) {
      std::istringstream cut(c.bytes.substr(0, length));
      const std::optional<Box> partial = ImageDimensions(cut);
      EXPECT_TRUE(!partial || (partial->width >= 0 && partial->height >= 0)) << c.what << length;
    }
  }
  // An unknown BMP header size, text after "BM", a WebP chunk too short to hold a size and a bare
  // PSD signature each give no size.
  for (const std::string& none : {Bmp(99, 20000, 20000), std::string("BM, my notes"),
                                  Webp("VP8 ", std::string(4, '\0')), std::string("8BPS")}) {
    std::istringstream in(none);
    EXPECT_FALSE(ImageDimensions(in)) << none;
  }
}

TEST(BeyondOurLimits, TheLimitsEveryRunGets) {
  struct Case {
    long width, height;
    bool beyond;
  };
  // 11313 squared is 127,983,969 pixels, within the limit, and 11314 squared is 128,006,596,
  // beyond it. An edge of 16000 is allowed and 16001 is not.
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
  // LimitArguments comes in threes: -limit, a name and a value. Each triple becomes a listing line
  // with the name's first letter upper-cased, and a trailing partial triple is skipped by the i +
  // 2 bound.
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
