#include "heif_profiles.h"

#include <cstdint>
#include <vector>

#include "heif_boxes.h"

namespace {

using heif_boxes::IsoBox;
using heif_boxes::Cursor;
using heif_boxes::Extent;
using heif_boxes::MetaBoxes;
using heif_boxes::NextBox;
using heif_boxes::ReadMeta;

constexpr std::uint64_t kMostMetaBytes = 16 << 20;
// A JPEG segment holds at most this much, after its "Exif\0\0".
constexpr std::uint64_t kMostExifBytes = 65533 - 6;

// The primary image's colour profile; any profile in the file when the
// primary has none of its own (the tiles of a grid may carry it).
std::string PrimaryColourProfile(const MetaBoxes& meta) {
  const auto own = meta.properties.find(meta.primary);
  if (own != meta.properties.end()) {
    for (const std::uint64_t index : own->second) {
      if (index >= 1 && index <= meta.colour_profiles.size() &&
          !meta.colour_profiles[index - 1].empty()) {
        return meta.colour_profiles[index - 1];
      }
    }
  }
  for (const std::string& profile : meta.colour_profiles) {
    if (!profile.empty()) return profile;
  }
  return {};
}

// The size of the primary image, which a grid's tiles make up.
std::pair<std::uint32_t, std::uint32_t> PrimarySize(const MetaBoxes& meta) {
  const auto own = meta.properties.find(meta.primary);
  if (own == meta.properties.end()) return {0, 0};
  for (const std::uint64_t index : own->second) {
    if (index >= 1 && index <= meta.sizes.size() && meta.sizes[index - 1].first > 0) {
      return meta.sizes[index - 1];
    }
  }
  return {0, 0};
}

// The EXIF item holds a 4-byte offset to its TIFF header before the data.
std::string ExifOf(std::istream& in, const MetaBoxes& meta) {
  const auto where = meta.locations.find(meta.exif_item);
  if (meta.exif_item == 0 || where == meta.locations.end()) return {};
  std::string data;
  for (const Extent& extent : where->second) {
    if (data.size() + extent.length > kMostExifBytes + 4 + 64) return {};
    std::string part(static_cast<std::size_t>(extent.length), '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(extent.offset));
    in.read(&part[0], static_cast<std::streamsize>(part.size()));
    if (in.gcount() != static_cast<std::streamsize>(part.size())) return {};
    data += part;
  }
  Cursor c{data, 0, data.size()};
  const std::uint64_t tiff = 4 + c.Number(4);
  if (c.failed || tiff >= data.size() || data.size() - tiff > kMostExifBytes) return {};
  return std::string("Exif\0\0", 6) + data.substr(static_cast<std::size_t>(tiff));
}

}  // namespace

HeifProfiles ReadHeifProfiles(std::istream& in) {
  HeifProfiles found;
  std::string top(16, '\0');
  in.read(&top[0], 16);
  if (in.gcount() != 16 || top.compare(4, 4, "ftyp") != 0) return found;
  const std::string brand = top.substr(8, 4);
  found.is_heif = brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" ||
                  brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1" ||
                  brand == "avif" || brand == "avis";
  if (!found.is_heif) return found;
  // The top-level boxes, one header at a time, up to "meta" read whole.
  std::uint64_t offset = 0;
  for (int boxes = 0; boxes < 64; ++boxes) {
    std::string header(16, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(&header[0], 16);
    if (in.gcount() < 8) break;
    Cursor h{header, 0, static_cast<std::size_t>(in.gcount())};
    std::uint64_t size = h.Number(4);
    const std::string type = h.Type();
    if (size == 1) size = h.Number(8);
    if (h.failed || size < 8) break;
    if (type == "meta") {
      if (size > kMostMetaBytes) break;
      std::string bytes(static_cast<std::size_t>(size), '\0');
      in.clear();
      in.seekg(static_cast<std::streamoff>(offset));
      in.read(&bytes[0], static_cast<std::streamsize>(size));
      if (in.gcount() != static_cast<std::streamsize>(size)) break;
      Cursor whole{bytes, 0, bytes.size()};
      IsoBox meta_box;
      if (!NextBox(whole, meta_box)) break;
      const MetaBoxes meta = ReadMeta(bytes, meta_box);
      found.colour_profile = PrimaryColourProfile(meta);
      found.exif = ExifOf(in, meta);
      const std::pair<std::uint32_t, std::uint32_t> size = PrimarySize(meta);
      found.width = size.first;
      found.height = size.second;
      break;
    }
    offset += size;
  }
  return found;
}
