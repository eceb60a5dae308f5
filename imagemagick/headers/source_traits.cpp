#include "source_traits.h"

#include <algorithm>
#include <sstream>

#include "heif_profiles.h"
#include "icon_directory.h"
#include "jpeg_file.h"
#include "stream_bytes.h"
#include "tiff_directory.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

int ExifOrientation(const std::string& tiff);

// The segments before a JPEG's frame header: EXIF (APP1), the colour
// profile (APP2) and the frame's number of components (4: CMYK or YCCK).
SourceTraits ReadJpegTraits(std::istream& in) {
  SourceTraits traits;
  WalkJpegSegments(in, [&traits](int marker, long length, std::istream& body) {
    if (IsJpegFrameHeader(marker)) {
      ReadBytes(body, 5);  // precision, height, width
      traits.cmyk = ReadByte(body) == 4;
      return true;
    }
    if (marker == 0xE1) {
      const std::string segment = ReadBytes(body, static_cast<std::size_t>(length));
      if (StartsWith(segment, std::string("Exif\0\0", 6))) {
        traits.orientation = ExifOrientation(segment.substr(6));
      }
    } else if (marker == 0xE2) {
      traits.has_colour_profile |= ReadBytes(body, 12) == std::string("ICC_PROFILE\0", 12);
    }
    return false;
  });
  return traits;
}

// A TIFF's pictures: the largest one (several sizes of one picture), with
// its own orientation and colours. The first on a tie, so that the pages of
// a document keep their first page.
SourceTraits ReadTiffTraits(std::istream& in) {
  SourceTraits traits;
  const TiffDirectories directories = ReadTiffDirectories(in);
  long long largest = -1;
  for (std::size_t i = 0; i < directories.size(); ++i) {
    const TiffDirectory& picture = directories[i];
    const long long area = static_cast<long long>(picture.width) * picture.height;
    if (area <= largest) continue;
    largest = area;
    traits.largest_picture = static_cast<int>(i);
    traits.orientation = picture.orientation;
    traits.cmyk = picture.photometric == 5;  // separated
    traits.has_colour_profile = picture.has_colour_profile;
  }
  return traits;
}

// An icon file: the largest of its pictures (see icon_directory.h).
SourceTraits ReadIconTraits(std::istream& in) {
  SourceTraits traits;
  traits.largest_picture = std::max(0, LargestIconPicture(ReadIconDirectory(in)));
  return traits;
}

int ExifOrientation(const std::string& tiff) {
  std::istringstream in(tiff);
  const TiffDirectories directories = ReadTiffDirectories(in);
  return directories.empty() ? 1 : directories.front().orientation;
}

// The number that all of `bytes` (at most 8) spell (see NumberAt).
unsigned long Number(const std::string& bytes, bool big_endian) {
  return static_cast<unsigned long>(NumberAt(bytes, 0, static_cast<int>(bytes.size()), big_endian));
}

// The EXIF orientation of a PNG (its eXIf chunk) or WebP (its EXIF chunk):
// chunk headers only are read, the chunk itself when it is the one.
SourceTraits ReadChunkedExif(std::istream& in, bool png) {
  SourceTraits traits;
  std::streamoff at = png ? 8 : 12;
  for (int chunks = 0; chunks < 100000; ++chunks) {
    in.clear();
    in.seekg(at);
    const std::string header = ReadBytes(in, 8);
    if (header.size() < 8) break;
    const unsigned long length = Number(png ? header.substr(0, 4) : header.substr(4, 4), png);
    const std::string type = png ? header.substr(4, 4) : header.substr(0, 4);
    if (type == (png ? "eXIf" : "EXIF")) {
      if (length > 1 << 20) break;
      std::string exif = ReadBytes(in, length);
      if (StartsWith(exif, std::string("Exif\0\0", 6))) exif.erase(0, 6);
      traits.orientation = ExifOrientation(exif);
      traits.orientation_unseen = traits.orientation != 1;
      break;
    }
    if (png && type == "IEND") break;
    at += 8 + static_cast<std::streamoff>(length) + (png ? 4 : length % 2);
  }
  return traits;
}

// A Photoshop file's colour mode (4: CMYK) and whether its image
// resources hold a colour profile (resource 0x040F). Its first picture is
// the whole image, the largest.
SourceTraits ReadPhotoshopTraits(std::istream& in) {
  SourceTraits traits;
  const std::string header = ReadBytes(in, 26);
  if (header.size() < 26) return traits;
  traits.cmyk = Number(header.substr(24, 2), true) == 4;
  const unsigned long mode_data = Number(ReadBytes(in, 4), true);
  in.seekg(static_cast<std::streamoff>(mode_data), std::ios::cur);
  const std::string length = ReadBytes(in, 4);
  if (!in || length.size() < 4) return traits;
  const std::streamoff end = in.tellg() + static_cast<std::streamoff>(Number(length, true));
  while (in && in.tellg() + std::streamoff(12) <= end) {
    if (ReadBytes(in, 4) != "8BIM") break;
    const unsigned long id = Number(ReadBytes(in, 2), true);
    const int name = ReadByte(in);
    if (name < 0) break;
    in.seekg(name + (name % 2 == 0 ? 1 : 0), std::ios::cur);  // padded to even with its length
    const unsigned long size = Number(ReadBytes(in, 4), true);
    if (id == 0x040F) {
      traits.has_colour_profile = size > 0;
      break;
    }
    in.seekg(static_cast<std::streamoff>(size + size % 2), std::ios::cur);
  }
  return traits;
}

}  // namespace

SourceTraits ReadSourceTraits(std::istream& in) {
  const std::string head = ReadBytes(in, 12);
  in.clear();
  if (StartsWith(head, "\xFF\xD8")) {
    in.seekg(0);
    return ReadJpegTraits(in);
  }
  if (StartsWith(head, std::string("II*\0", 4)) || StartsWith(head, std::string("MM\0*", 4))) {
    in.seekg(0);
    return ReadTiffTraits(in);
  }
  if (StartsWith(head, std::string("\0\0\1\0", 4)) || StartsWith(head, std::string("\0\0\2\0", 4))) {
    return ReadIconTraits(in);
  }
  if (StartsWith(head, "\x89PNG\r\n\x1a\n")) return ReadChunkedExif(in, true);
  if (StartsWith(head, std::string("8BPS\0\1", 6))) {
    in.seekg(0);
    return ReadPhotoshopTraits(in);
  }
  if (head.size() == 12 && head.compare(0, 4, "RIFF") == 0 && head.compare(8, 4, "WEBP") == 0) {
    return ReadChunkedExif(in, false);
  }
  if (head.size() == 12 && head.compare(4, 4, "ftyp") == 0) {
    in.seekg(0);
    const HeifProfiles profiles = ReadHeifProfiles(in);
    SourceTraits traits;
    traits.heif = profiles.is_heif;
    traits.heif_colour_profile = profiles.colour_profile;
    traits.heif_exif = profiles.exif;
    return traits;
  }
  return {};
}

bool OrientationTransposes(int orientation) { return orientation >= 5 && orientation <= 8; }
