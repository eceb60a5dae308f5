#include "declared_size.h"

#include <cstdint>
#include <string>
#include <vector>

#include "heif_profiles.h"
#include "icon_directory.h"
#include "stream_bytes.h"
#include "tiff_directory.h"

namespace {

// The first `count` bytes of `in` from its start: fewer when it is shorter.
std::string Head(std::istream& in, std::size_t count) {
  in.clear();
  in.seekg(0);
  std::string bytes(count, '\0');
  in.read(&bytes[0], static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// An unsigned number of up to 4 bytes at `at` (see NumberAt).
std::uint32_t Number(const std::string& bytes, std::size_t at, int size, bool big_endian) {
  return static_cast<std::uint32_t>(NumberAt(bytes, at, size, big_endian));
}

bool StartsWith(const std::string& bytes, const std::string& prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() && bytes.compare(at, prefix.size(), prefix) == 0;
}

// The first chunk after "RIFF" size "WEBP" says the size: "VP8 " in its
// key frame header, "VP8L" in 14-bit fields, "VP8X" as the canvas.
std::optional<Box> WebpSize(const std::string& head) {
  if (StartsWith(head, "VP8 ", 12) && head.size() >= 30 && StartsWith(head, "\x9d\x01\x2a", 23)) {
    return Box{static_cast<long>(Number(head, 26, 2, false) & 0x3FFF),
               static_cast<long>(Number(head, 28, 2, false) & 0x3FFF)};
  }
  if (StartsWith(head, "VP8L", 12) && head.size() >= 25 && head[20] == '\x2f') {
    const std::uint32_t bits = Number(head, 21, 4, false);
    return Box{static_cast<long>((bits & 0x3FFF) + 1), static_cast<long>(((bits >> 14) & 0x3FFF) + 1)};
  }
  if (StartsWith(head, "VP8X", 12) && head.size() >= 30) {
    return Box{static_cast<long>(Number(head, 24, 3, false) + 1),
               static_cast<long>(Number(head, 27, 3, false) + 1)};
  }
  return std::nullopt;
}

// BITMAPCOREHEADER (12 bytes) has 16-bit sizes; the later ones 32-bit,
// the height negative for rows stored top down.
std::optional<Box> BmpSize(const std::string& head) {
  if (head.size() < 26) return std::nullopt;
  const std::uint32_t header = Number(head, 14, 4, false);
  // The known header sizes: "BM" alone is too weak a mark.
  if (header != 12 && header != 16 && header != 40 && header != 52 && header != 56 &&
      header != 64 && header != 108 && header != 124) {
    return std::nullopt;
  }
  if (header == 12) {
    return Box{static_cast<long>(Number(head, 18, 2, false)),
               static_cast<long>(Number(head, 20, 2, false))};
  }
  const auto width = static_cast<std::int32_t>(Number(head, 18, 4, false));
  const auto height = static_cast<std::int32_t>(Number(head, 22, 4, false));
  const auto magnitude = [](std::int32_t value) {
    return value < 0 ? -static_cast<long>(value) : static_cast<long>(value);
  };
  return Box{magnitude(width), magnitude(height)};
}

std::optional<Box> LargestTiffPicture(std::istream& in) {
  const TiffDirectories directories = ReadTiffDirectories(in);
  std::optional<Box> largest;
  for (const TiffDirectory& picture : directories) {
    if (!largest || static_cast<double>(picture.width) * static_cast<double>(picture.height) >
                        static_cast<double>(largest->width) * static_cast<double>(largest->height)) {
      largest = Box{picture.width, picture.height};
    }
  }
  return largest;
}

}  // namespace

std::optional<Box> DeclaredSize(std::istream& in) {
  const std::string head = Head(in, 32);
  if (StartsWith(head, "RIFF") && StartsWith(head, "WEBP", 8)) return WebpSize(head);
  if (StartsWith(head, "BM") && head.size() >= 18) return BmpSize(head);
  // Version 1 is PSD, 2 the large document format: both give height, width.
  if (StartsWith(head, "8BPS") && head.size() >= 22) {
    return Box{static_cast<long>(Number(head, 18, 4, true)),
               static_cast<long>(Number(head, 14, 4, true))};
  }
  if (StartsWith(head, std::string("II*\0", 4)) || StartsWith(head, std::string("MM\0*", 4))) {
    return LargestTiffPicture(in);
  }
  // An icon's picture may be a whole PNG of any size (ICO, CUR).
  if (StartsWith(head, std::string("\0\0\1\0", 4)) || StartsWith(head, std::string("\0\0\2\0", 4))) {
    const std::vector<IconPicture> pictures = ReadIconDirectory(in);
    const int largest = LargestIconPicture(pictures);
    if (largest < 0) return std::nullopt;
    const IconPicture& picture = pictures[static_cast<std::size_t>(largest)];
    return Box{picture.width, picture.height};
  }
  if (StartsWith(head, "ftyp", 4)) {
    in.clear();
    in.seekg(0);
    const HeifProfiles heif = ReadHeifProfiles(in);
    if (heif.width > 0 && heif.height > 0) {
      return Box{static_cast<long>(heif.width), static_cast<long>(heif.height)};
    }
  }
  return std::nullopt;
}
