#include "image_limits.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "declared_size.h"
#include "jpeg_file.h"

namespace {

// Debian's policy: "16KP" is 16000 pixels, "128MP" 128 million.
constexpr long kWidestImage = 16000;
constexpr long kHighestImage = 16000;
constexpr double kLargestArea = 128e6;

unsigned long BigEndian(const unsigned char* bytes) {
  return (static_cast<unsigned long>(bytes[0]) << 24) | (static_cast<unsigned long>(bytes[1]) << 16) |
         (static_cast<unsigned long>(bytes[2]) << 8) | bytes[3];
}

// The limit on the line "NAME: VALUE" of the listing, in pixels; nothing
// when it is missing or "unlimited". ImageMagick's K, M, G are powers of 1000.
std::optional<double> Limit(const std::string& listing, const std::string& name) {
  const std::size_t at = listing.find(name + ": ");
  if (at == std::string::npos) return std::nullopt;
  const char* text = listing.c_str() + at + name.size() + 2;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text) return std::nullopt;
  // "KiB", "MiB", "GiB" (sizes in bytes) are powers of 1024.
  const double step = end[0] != '\0' && end[1] == 'i' ? 1024 : 1000;
  switch (std::toupper(static_cast<unsigned char>(*end))) {
    case 'K': value *= step; break;
    case 'M': value *= step * step; break;
    case 'G': value *= step * step * step; break;
    case 'T': value *= step * step * step * step; break;
    default: break;
  }
  return value;
}

}  // namespace

std::optional<Box> ImageDimensions(std::istream& in) {
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  const std::streamsize got = in.gcount();
  if (got >= 24 && std::string(reinterpret_cast<char*>(head), 8) == "\x89PNG\r\n\x1a\n") {
    return Box{static_cast<long>(BigEndian(head + 16)), static_cast<long>(BigEndian(head + 20))};
  }
  if (got >= 10 && std::string(reinterpret_cast<char*>(head), 3) == "GIF") {
    return Box{head[6] | (head[7] << 8), head[8] | (head[9] << 8)};
  }
  if (const std::optional<Box> declared = DeclaredSize(in)) return declared;
  in.clear();
  in.seekg(0);
  return ReadJpegDimensions(in);
}

bool ExceedsResourceLimits(const Box& size, const std::string& listing) {
  const double width = static_cast<double>(size.width);
  const double height = static_cast<double>(size.height);
  const std::optional<double> widest = Limit(listing, "Width");
  const std::optional<double> highest = Limit(listing, "Height");
  const std::optional<double> area = Limit(listing, "Area");
  return (widest && width > *widest) || (highest && height > *highest) ||
         (area && width * height > *area);
}

bool BeyondPixelCache(const Box& size, const std::string& listing) {
  // ImageMagick 6 holds a greyscale or palette image at 9 bytes a pixel and
  // fails without a word when that is more than its map limit (an A4 page
  // scanned at 800 dpi, 6614x9354, fails from about 59.6 MP with 512 MiB).
  constexpr double kBytesPerPixel = 9;
  const std::optional<double> map = Limit(listing, "Map");
  return map && static_cast<double>(size.width) * static_cast<double>(size.height) *
                        kBytesPerPixel > *map;
}

std::vector<std::string> LimitArguments() {
  return {"-limit", "width",  "16KP",   "-limit", "height", "16KP",  "-limit", "area", "128MP",
          "-limit", "memory", "256MiB", "-limit", "map",    "512MiB", "-limit", "disk", "1GiB"};
}

bool BeyondOurLimits(const Box& size) {
  return size.width > kWidestImage || size.height > kHighestImage ||
         static_cast<double>(size.width) * static_cast<double>(size.height) > kLargestArea;
}
