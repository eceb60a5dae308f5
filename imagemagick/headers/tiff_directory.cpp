/*
 * Reads the chain of image directories of a TIFF structure whose header sits at stream offset 0.
 * For each directory it keeps the width, height, photometric value, orientation and whether a
 * colour-profile tag is present. It can also set the first directory's orientation to 1 in a byte
 * copy. A TiffReader decodes numbers in the byte order that ReadHeader found. Each jump goes
 * through its Seek, which clears the stream state first.
 */
#include "tiff_directory.h"

#include <sstream>

namespace {

constexpr int kWidth = 0x0100;
constexpr int kHeight = 0x0101;
constexpr int kPhotometric = 0x0106;
constexpr int kOrientation = 0x0112;
constexpr int kColourProfile = 0x8773;
constexpr int kShort = 3;
constexpr int kLong = 4;

// Enough for any real file; a longer or looping chain is not a real one.
constexpr int kMostDirectories = 256;
constexpr long kMostEntries = 4096;

struct TiffReader {
  std::istream& in;
  bool big_endian;

  // Reads `bytes` (at most 4) bytes as one number in the file's order; e.g. bytes 01 00 give 1
  // little-endian and 256 big-endian. A short read gives 0 and leaves the stream failed for the
  // caller to see.
  unsigned long Number(int bytes) {
    unsigned char data[4] = {};
    in.read(reinterpret_cast<char*>(data), bytes);
    if (in.gcount() != bytes) return 0;
    unsigned long value = 0;
    for (int i = 0; i < bytes; ++i) {
      const int at = big_endian ? i : bytes - 1 - i;
      value = (value << 8) | data[at];
    }
    return value;
  }

  bool Seek(unsigned long offset) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(in);
  }
};

// The byte order of the header at offset 0, and the first directory's offset.
bool ReadHeader(std::istream& in, bool& big_endian, unsigned long& first) {
  in.clear();
  in.seekg(0);
  char order[2] = {};
  in.read(order, 2);
  // Both bytes must be equal and be 'I' or 'M'.
  if (in.gcount() != 2 || order[0] != order[1] || (order[0] != 'I' && order[0] != 'M')) return false;
  big_endian = order[0] == 'M';
  TiffReader reader{in, big_endian};
  if (reader.Number(2) != 42) return false;
  first = reader.Number(4);
  // A first directory below 8 would overlap the header, and 0 would mean no directory at all.
  return first >= 8;
}

}  // namespace

TiffDirectories ReadTiffDirectories(std::istream& in) {
  TiffDirectories directories;
  bool big_endian = false;
  unsigned long offset = 0;
  if (!ReadHeader(in, big_endian, offset)) return directories;
  TiffReader reader{in, big_endian};
  while (offset != 0 && directories.size() < kMostDirectories && reader.Seek(offset)) {
    const unsigned long count = reader.Number(2);
    // An empty directory or an entry count above kMostEntries is taken as a broken chain.
    if (count == 0 || count > kMostEntries) break;
    TiffDirectory directory;
    for (unsigned long i = 0; i < count; ++i) {
      const unsigned long tag = reader.Number(2);
      const unsigned long type = reader.Number(2);
      reader.Number(4);  // count
      // Each entry is 12 bytes: tag, type, count, then a 4-byte value field. A SHORT fills the
      // first two bytes of that field, so the other two are skipped to stay aligned with the next
      // entry.
      const unsigned long value = type == kShort ? reader.Number(2) : reader.Number(4);
      if (type == kShort) reader.Number(2);
      if (!in) return directories;
      const bool number = type == kShort || type == kLong;
      if (tag == kWidth && number) directory.width = static_cast<long>(value);
      if (tag == kHeight && number) directory.height = static_cast<long>(value);
      if (tag == kPhotometric && number) directory.photometric = static_cast<int>(value);
      if (tag == kOrientation && type == kShort && value >= 1 && value <= 8) {
        directory.orientation = static_cast<int>(value);
      }
      if (tag == kColourProfile) directory.has_colour_profile = true;
    }
    directories.push_back(directory);
    const unsigned long next = reader.Number(4);
    // A directory that points at itself would loop forever; longer loops end at kMostDirectories.
    if (!in || next == offset) break;
    offset = next;
  }
  return directories;
}

std::string WithUprightOrientation(std::string tiff) {
  std::istringstream in(tiff);
  bool big_endian = false;
  unsigned long offset = 0;
  if (!ReadHeader(in, big_endian, offset) || offset + 2 > tiff.size()) return tiff;
  TiffReader reader{in, big_endian};
  reader.Seek(offset);
  const unsigned long count = reader.Number(2);
  // Each entry must lie wholly inside the string before it is looked at, so the writes below stay
  // in range; e.g. a directory at offset 8 needs 8 + 2 + 12 = 22 bytes for its first entry.
  for (unsigned long i = 0; i < count && offset + 2 + (i + 1) * 12 <= tiff.size(); ++i) {
    const std::size_t entry = offset + 2 + i * 12;
    reader.Seek(entry);
    if (reader.Number(2) == kOrientation && reader.Number(2) == kShort) {
      const std::size_t value = entry + 8;
      // Writes 1 as a SHORT in the file's byte order: 00 01 big-endian, 01 00 little-endian.
      tiff[value] = big_endian ? '\0' : '\1';
      tiff[value + 1] = big_endian ? '\1' : '\0';
    }
  }
  return tiff;
}
