/*
 * Reads an icon file's directory: a count at offset 4, then 16-byte entries holding a width byte,
 * a height byte, the bit depth at +6 and the picture's offset at +12. Where that offset holds a
 * PNG, its header's size replaces the directory's bytes. LargestIconPicture then chooses among the
 * results.
 */
#include "icon_directory.h"

#include <string>

#include "stream_bytes.h"

namespace {

// The size in the header of the PNG at `offset`, if a PNG is there.
bool ReadWrappedPngSize(std::istream& in, std::uint64_t offset, IconPicture& picture) {
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  const std::string head = ReadBytes(in, 24);
  // A PNG's IHDR width and height lie at bytes 16 and 20.
  if (head.size() < 24 || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
  picture.width = static_cast<long>(NumberAt(head, 16, 4, true));
  picture.height = static_cast<long>(NumberAt(head, 20, 4, true));
  return true;
}

}  // namespace

std::vector<IconPicture> ReadIconDirectory(std::istream& in) {
  in.clear();
  in.seekg(4);
  const long count = ReadLittleWord(in);
  // A count of 0 or above 1024 gives no pictures, which keeps the directory read within 16 KiB.
  if (count <= 0 || count > 1024) return {};
  const std::string directory = ReadBytes(in, static_cast<std::size_t>(count) * 16);
  if (directory.size() < static_cast<std::size_t>(count) * 16) return {};
  std::vector<IconPicture> pictures;
  for (long i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * 16;
    IconPicture picture;
    const auto edge = [&directory](std::size_t byte) {
      const long value = static_cast<unsigned char>(directory[byte]);
      // A byte of 0 stands for 256: a 256x256 picture stores 0 and 0.
      return value == 0 ? 256L : value;
    };
    picture.depth = static_cast<long>(NumberAt(directory, at + 6, 2, false));
    if (!ReadWrappedPngSize(in, NumberAt(directory, at + 12, 4, false), picture)) {
      picture.width = edge(at);
      picture.height = edge(at + 1);
    }
    pictures.push_back(picture);
  }
  return pictures;
}

int LargestIconPicture(const std::vector<IconPicture>& pictures) {
  int largest = -1;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const IconPicture& picture = pictures[i];
    if (largest >= 0) {
      const IconPicture& best = pictures[static_cast<std::size_t>(largest)];
      const double area = static_cast<double>(picture.width) * static_cast<double>(picture.height);
      const double best_area = static_cast<double>(best.width) * static_cast<double>(best.height);
      // Only a larger area, or an equal area with more depth, replaces the best, so the first of
      // equals stays; 48x48 (2304) beats 64x32 (2048). Doubles keep the product from overflowing
      // long.
      if (area < best_area || (area == best_area && picture.depth <= best.depth)) continue;
    }
    largest = static_cast<int>(i);
  }
  return largest;
}
