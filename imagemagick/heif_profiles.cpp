/*
 * Pulls the primary image's ICC colour profile and its EXIF out of a HEIF or AVIF file. The
 * top-level boxes are walked by header only up to the meta box, which is read whole into memory.
 * Its pitm, iinf, iloc and iprp children fill one MetaBoxes. After that, the profile is chosen and
 * the EXIF extents are read back from the file stream. Each box is read through a Cursor bounded
 * to its parent, so a wrong size cannot reach outside it.
 */
#include "heif_profiles.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace {

constexpr std::uint64_t kMostMetaBytes = 16 << 20;
// A JPEG segment holds at most this much, after its "Exif\0\0".
constexpr std::uint64_t kMostExifBytes = 65533 - 6;

// Big-endian numbers and boxes of a byte string, read without ever
// reading past its end (a short read gives zeros and marks it failed).
struct Cursor {
  const std::string& bytes;
  std::size_t at = 0;
  std::size_t end = 0;
  bool failed = false;

  // Reads `size` bytes big-endian; a size of 0 reads nothing, as iloc's absent fields need. After
  // a failure the cursor sits at its end, so every later read also fails.
  std::uint64_t Number(int size) {
    if (size == 0) return 0;
    if (end - at < static_cast<std::size_t>(size)) {
      failed = true;
      at = end;
      return 0;
    }
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at++]);
    return value;
  }
  std::string Type() {
    if (end - at < 4) {
      failed = true;
      at = end;
      return {};
    }
    at += 4;
    return bytes.substr(at - 4, 4);
  }
  bool Done() const { return failed || at >= end; }
};

struct Box {
  std::string type;
  std::size_t body = 0;  // offset of the contents
  std::size_t end = 0;
};

// The next box inside `c`, which is moved past it.
bool NextBox(Cursor& c, Box& box) {
  const std::size_t start = c.at;
  std::uint64_t size = c.Number(4);
  box.type = c.Type();
  // A size of 1 means a 64-bit size follows the type; 0 means the box runs to the end of its
  // parent.
  if (size == 1) size = c.Number(8);
  if (size == 0) size = c.end - start;
  // A size smaller than the header just read, or one running past the parent, rejects the box;
  // e.g. size 4 after an 8-byte header fails.
  if (c.failed || size < c.at - start || size > c.end - start) return false;
  box.body = c.at;
  box.end = start + static_cast<std::size_t>(size);
  c.at = box.end;
  return true;
}

// `skip` passes over a full box's version and flags; the start is clamped to the box end so `at`
// never exceeds `end`.
Cursor Inside(const std::string& bytes, const Box& box, std::size_t skip = 0) {
  return Cursor{bytes, std::min(box.body + skip, box.end), box.end};
}

struct Extent {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct MetaBoxes {
  std::uint64_t primary = 0;
  std::uint64_t exif_item = 0;
  std::map<std::uint64_t, std::vector<Extent>> locations;  // file offsets only
  std::vector<std::string> colour_profiles;                // by property index - 1
  std::map<std::uint64_t, std::vector<std::uint64_t>> properties;  // item -> indexes
};

void ReadItemInfo(const std::string& bytes, const Box& iinf, MetaBoxes& meta) {
  Cursor c = Inside(bytes, iinf);
  const int version = static_cast<int>(c.Number(1));
  c.Number(3);
  // The count is not needed: the loop walks infe boxes until the parent ends.
  c.Number(version == 0 ? 2 : 4);  // entry count
  Box infe;
  while (!c.Done() && NextBox(c, infe)) {
    Cursor e = Inside(bytes, infe);
    const int entry_version = static_cast<int>(e.Number(1));
    e.Number(3);
    // Only entry versions 2 and up carry an item type; other child boxes are passed over.
    if (infe.type != "infe" || entry_version < 2) continue;
    const std::uint64_t item = e.Number(entry_version == 2 ? 2 : 4);
    e.Number(2);  // protection
    // The first Exif item wins, and item 0 stands for none found, as ExifOf also assumes.
    if (e.Type() == "Exif" && !e.failed && meta.exif_item == 0) meta.exif_item = item;
  }
}

void ReadItemLocations(const std::string& bytes, const Box& iloc, MetaBoxes& meta) {
  Cursor c = Inside(bytes, iloc);
  const int version = static_cast<int>(c.Number(1));
  c.Number(3);
  const std::uint64_t sizes = c.Number(2);
  // Four 4-bit fields give the byte widths of offset, length, base offset and (from version 1)
  // index; e.g. 0x4400 gives 4-byte offsets and lengths and no base or index.
  const int offset_size = static_cast<int>(sizes >> 12);
  const int length_size = static_cast<int>((sizes >> 8) & 15);
  const int base_size = static_cast<int>((sizes >> 4) & 15);
  const int index_size = version == 0 ? 0 : static_cast<int>(sizes & 15);
  const std::uint64_t items = c.Number(version < 2 ? 2 : 4);
  for (std::uint64_t i = 0; i < items && !c.Done(); ++i) {
    const std::uint64_t item = c.Number(version < 2 ? 2 : 4);
    // Only construction method 0, offsets into the file, is kept, since ExifOf seeks the file with
    // them.
    const int method = version == 0 ? 0 : static_cast<int>(c.Number(2) & 15);
    c.Number(2);  // data reference
    const std::uint64_t base = c.Number(base_size);
    const std::uint64_t extents = c.Number(2);
    std::vector<Extent> found;
    for (std::uint64_t e = 0; e < extents && !c.Done(); ++e) {
      c.Number(index_size);
      const std::uint64_t offset = c.Number(offset_size);
      found.push_back({base + offset, c.Number(length_size)});
    }
    if (method == 0) meta.locations[item] = found;
  }
}

void ReadProperties(const std::string& bytes, const Box& iprp, MetaBoxes& meta) {
  Cursor c = Inside(bytes, iprp);
  Box child;
  while (!c.Done() && NextBox(c, child)) {
    if (child.type == "ipco") {
      Cursor p = Inside(bytes, child);
      Box property;
      while (!p.Done() && NextBox(p, property)) {
        std::string profile;
        Cursor colr = Inside(bytes, property);
        // One entry is pushed for each property, empty when it is no ICC colr, so that position
        // i-1 keeps matching ipma's 1-based index i.
        if (property.type == "colr") {
          const std::string kind = colr.Type();
          if (kind == "prof" || kind == "rICC") profile = bytes.substr(colr.at, colr.end - colr.at);
        }
        meta.colour_profiles.push_back(profile);
      }
    } else if (child.type == "ipma") {
      Cursor a = Inside(bytes, child);
      const int version = static_cast<int>(a.Number(1));
      // Flag bit 0 selects 2-byte associations with a 15-bit index, otherwise 1 byte with a 7-bit
      // index; the mask drops the top bit.
      const bool wide = (a.Number(3) & 1) != 0;
      const std::uint64_t entries = a.Number(4);
      for (std::uint64_t i = 0; i < entries && !a.Done(); ++i) {
        const std::uint64_t item = a.Number(version < 1 ? 2 : 4);
        const std::uint64_t count = a.Number(1);
        for (std::uint64_t k = 0; k < count && !a.Done(); ++k) {
          const std::uint64_t index = wide ? a.Number(2) & 0x7FFF : a.Number(1) & 0x7F;
          meta.properties[item].push_back(index);
        }
      }
    }
  }
}

MetaBoxes ReadMeta(const std::string& bytes, const Box& meta_box) {
  MetaBoxes meta;
  // meta is a full box: 4 bytes of version and flags come before its children.
  Cursor c = Inside(bytes, meta_box, 4);
  Box child;
  while (!c.Done() && NextBox(c, child)) {
    if (child.type == "pitm") {
      Cursor p = Inside(bytes, child);
      const int version = static_cast<int>(p.Number(1));
      p.Number(3);
      meta.primary = p.Number(version == 0 ? 2 : 4);
    } else if (child.type == "iinf") {
      ReadItemInfo(bytes, child, meta);
    } else if (child.type == "iloc") {
      ReadItemLocations(bytes, child, meta);
    } else if (child.type == "iprp") {
      ReadProperties(bytes, child, meta);
    }
  }
  return meta;
}

// The primary image's colour profile; any profile in the file when the
// primary has none of its own (the tiles of a grid may carry it).
std::string PrimaryColourProfile(const MetaBoxes& meta) {
  const auto own = meta.properties.find(meta.primary);
  if (own != meta.properties.end()) {
    for (const std::uint64_t index : own->second) {
      // An index of 0, or one past the end of the ipco list, is passed over.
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

// The EXIF item holds a 4-byte offset to its TIFF header before the data.
std::string ExifOf(std::istream& in, const MetaBoxes& meta) {
  const auto where = meta.locations.find(meta.exif_item);
  if (meta.exif_item == 0 || where == meta.locations.end()) return {};
  std::string data;
  for (const Extent& extent : where->second) {
    // Extents that add up past the limit give no EXIF at all rather than a cut-short one.
    if (data.size() + extent.length > kMostExifBytes + 4 + 64) return {};
    std::string part(static_cast<std::size_t>(extent.length), '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(extent.offset));
    in.read(&part[0], static_cast<std::streamsize>(part.size()));
    if (in.gcount() != static_cast<std::streamsize>(part.size())) return {};
    data += part;
  }
  Cursor c{data, 0, data.size()};
  // The first 4 bytes give the TIFF header's offset counted from just after them; e.g. 0 puts it
  // at 4. The result takes the 6-byte prefix that a JPEG's EXIF segment carries.
  const std::uint64_t tiff = 4 + c.Number(4);
  if (c.failed || tiff >= data.size() || data.size() - tiff > kMostExifBytes) return {};
  return std::string("Exif\0\0", 6) + data.substr(static_cast<std::size_t>(tiff));
}

}  // namespace

HeifProfiles ReadHeifProfiles(std::istream& in) {
  HeifProfiles found;
  std::string top(16, '\0');
  in.read(&top[0], 16);
  // The file must open with an ftyp box, whose major brand at bytes 8 to 11 decides whether it
  // counts as HEIF.
  if (in.gcount() != 16 || top.compare(4, 4, "ftyp") != 0) return found;
  const std::string brand = top.substr(8, 4);
  found.is_heif = brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" ||
                  brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1" ||
                  brand == "avif" || brand == "avis";
  if (!found.is_heif) return found;
  // The top-level boxes, one header at a time, up to "meta" read whole.
  std::uint64_t offset = 0;
  // At most 64 top-level boxes are looked at; 16 bytes cover a header with its 64-bit size.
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
    // Size 0 (to the end of the file) also stops the walk, as does any size below a header's 8
    // bytes.
    if (h.failed || size < 8) break;
    if (type == "meta") {
      if (size > kMostMetaBytes) break;
      std::string bytes(static_cast<std::size_t>(size), '\0');
      in.clear();
      // The meta box is reread from its own start, so the offsets kept in Box are relative to
      // `bytes`, while iloc's offsets stay file offsets.
      in.seekg(static_cast<std::streamoff>(offset));
      in.read(&bytes[0], static_cast<std::streamsize>(size));
      if (in.gcount() != static_cast<std::streamsize>(size)) break;
      Cursor whole{bytes, 0, bytes.size()};
      Box meta_box;
      if (!NextBox(whole, meta_box)) break;
      const MetaBoxes meta = ReadMeta(bytes, meta_box);
      found.colour_profile = PrimaryColourProfile(meta);
      found.exif = ExifOf(in, meta);
      break;
    }
    offset += size;
  }
  return found;
}
