/*
 * Reads an image's width and height cheaply from its header (PNG, GIF, else JPEG) and checks them
 * against two ceilings. One is the limits a resource listing reports; the other is the adapter's
 * own, which LimitArguments passes on as -limit arguments.
 */
#include "image_limits.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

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
  // Only the first line carrying this name counts.
  const std::size_t at = listing.find(name + ": ");
  if (at == std::string::npos) return std::nullopt;
  const char* text = listing.c_str() + at + name.size() + 2;
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text) return std::nullopt;
  // A suffix multiplies by a power of 1000; e.g. "16KP" parses 16, sees K and gives 16000, and the
  // P is ignored.
  switch (std::toupper(static_cast<unsigned char>(*end))) {
    case 'K': value *= 1e3; break;
    case 'M': value *= 1e6; break;
    case 'G': value *= 1e9; break;
    case 'T': value *= 1e12; break;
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
    // PNG's IHDR keeps the width at byte 16 and the height at byte 20, big-endian; GIF's screen
    // size is little-endian at bytes 6 and 8.
    return Box{static_cast<long>(BigEndian(head + 16)), static_cast<long>(BigEndian(head + 20))};
  }
  if (got >= 10 && std::string(reinterpret_cast<char*>(head), 3) == "GIF") {
    return Box{head[6] | (head[7] << 8), head[8] | (head[9] << 8)};
  }
  // A short read of the head sets eof, which must be cleared for the seek back to 0.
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
  // A limit missing from the listing, or given as unlimited, imposes nothing.
  return (widest && width > *widest) || (highest && height > *highest) ||
         (area && width * height > *area);
}

std::vector<std::string> LimitArguments() {
  return {"-limit", "width",  "16KP",   "-limit", "height", "16KP",  "-limit", "area", "128MP",
          "-limit", "memory", "256MiB", "-limit", "map",    "512MiB", "-limit", "disk", "1GiB"};
}

bool BeyondOurLimits(const Box& size) {
  return size.width > kWidestImage || size.height > kHighestImage ||
         static_cast<double>(size.width) * static_cast<double>(size.height) > kLargestArea;
}
