/*
 * Reads two facts back from a written JPEG by walking its segments with WalkJpegSegments. The
 * first is the quality, found by comparing the first 8-bit quantisation table with the standard
 * luminance table scaled at every quality from 1 to 100. The second is whether the EXIF in an APP1
 * segment holds a GPS latitude or longitude. Each callback returns true once it has read the
 * segment it looks for, and false for any other.
 */
#include "copy_facts.h"

#include <array>
#include <cstdlib>

#include "jpeg_file.h"
#include "stream_bytes.h"

namespace {

constexpr int kQuantisationTable = 0xDB;
constexpr int kApp1 = 0xE1;

// libjpeg's luminance table (its standard's Annex K), in the order stored.
constexpr std::array<int, 64> kLuminanceZigzag = {
    16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
    26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
    56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
    95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};

// As jpeg_set_quality scales it, baseline (at most 255).
int ScaledEntry(int base, int quality) {
  // At quality 75 the scale is 50, so a base of 16 becomes (16*50+50)/100 = 8. At quality 25 the
  // scale is 200, so it becomes 32.
  const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
  const long value = (static_cast<long>(base) * scale + 50) / 100;
  return value < 1 ? 1 : value > 255 ? 255 : static_cast<int>(value);
}

int NearestQuality(const std::array<int, 64>& table) {
  int best = 1;
  long best_distance = -1;
  // Distance is the sum of absolute differences over all 64 entries. A tie keeps the lower
  // quality, since only a strictly smaller distance replaces the best.
  for (int quality = 1; quality <= 100; ++quality) {
    long distance = 0;
    for (std::size_t i = 0; i < 64; ++i) {
      distance += std::labs(ScaledEntry(kLuminanceZigzag[i], quality) - table[i]);
    }
    if (best_distance < 0 || distance < best_distance) {
      best = quality;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace

std::optional<int> JpegQuality(std::istream& in) {
  std::optional<int> quality;
  WalkJpegSegments(in, [&quality](int marker, long length, std::istream& body) {
    // A usable segment needs one precision-and-id byte plus 64 one-byte entries.
    if (marker != kQuantisationTable || length < 65) return false;
    const int precision_and_id = ReadByte(body);
    // A 16-bit table is no baseline JPEG that ImageMagick writes.
    if (precision_and_id < 0 || (precision_and_id >> 4) != 0) return false;
    std::array<int, 64> table{};
    for (int& entry : table) {
      entry = ReadByte(body);
      if (entry < 0) return false;
    }
    quality = NearestQuality(table);
    return true;
  });
  return quality;
}

bool TiffCarriesGpsPosition(const std::string& tiff) {
  // The 8 bytes hold the byte order, the TIFF marker and the first directory's offset; "MM" means
  // big-endian.
  if (tiff.size() < 8 || (tiff.compare(0, 2, "II") != 0 && tiff.compare(0, 2, "MM") != 0)) {
    return false;
  }
  const bool big = tiff[0] == 'M';
  const auto number = [&](std::size_t at, int size) -> std::uint64_t {
    // A read past the end gives 0, which entries and find both treat as nothing found.
    return at + static_cast<std::size_t>(size) <= tiff.size() ? NumberAt(tiff, at, size, big) : 0;
  };
  // The entries of the directory at `offset` (none where it is not whole).
  const auto entries = [&](std::uint64_t offset) -> std::uint64_t {
    const std::uint64_t count = number(offset, 2);
    // A directory is whole only when its 2-byte count and 12 bytes per entry fit in the data. An
    // offset below 8 would point into the header.
    return offset >= 8 && offset + 2 + count * 12 <= tiff.size() ? count : 0;
  };
  const auto find = [&](std::uint64_t directory, int tag) -> std::uint64_t {
    const std::uint64_t count = entries(directory);
    for (std::uint64_t i = 0; i < count; ++i) {
      const std::size_t entry = static_cast<std::size_t>(directory + 2 + i * 12);
      if (static_cast<int>(number(entry, 2)) == tag) return entry;
    }
    return 0;
  };
  constexpr int kGpsDirectory = 0x8825;
  constexpr int kLatitude = 0x0002;
  constexpr int kLongitude = 0x0004;
  const std::uint64_t pointer = find(number(4, 4), kGpsDirectory);
  if (pointer == 0) return false;
  // The GPS directory's offset is the entry's value field, 8 bytes into the 12-byte entry after
  // tag, type and count.
  const std::uint64_t gps = number(pointer + 8, 4);
  return find(gps, kLatitude) != 0 || find(gps, kLongitude) != 0;
}

bool CarriesGpsPosition(std::istream& in) {
  bool found = false;
  WalkJpegSegments(in, [&found](int marker, long length, std::istream& body) {
    // 14 covers the 6-byte EXIF mark plus the 8-byte TIFF header.
    if (marker != kApp1 || length < 14) return false;
    const std::string segment = ReadBytes(body, static_cast<std::size_t>(length));
    if (segment.compare(0, 6, std::string("Exif\0\0", 6)) != 0) return false;
    found = TiffCarriesGpsPosition(segment.substr(6));
    return true;
  });
  return found;
}
