/*
 * Walks the boxes of an ISO base media file and gathers what a HEIF meta box says of its items.
 * NextBox reads one box header (a 32-bit size, the type, a 64-bit size when the first is 1, and
 * size 0 meaning "to the enclosing end") and moves the cursor past the box. ReadMeta runs NextBox
 * over the meta box's children and hands "pitm", "iinf", "iloc" and "iprp" to readers that all
 * fill one MetaBoxes. Each reader works through a Cursor bounded by its own box, so a short read
 * fails only that cursor and ends only its loop.
 */
#include "heif_boxes.h"

#include <algorithm>

namespace heif_boxes {

bool NextBox(Cursor& c, IsoBox& box) {
  const std::size_t start = c.at;
  std::uint64_t size = c.Number(4);
  box.type = c.Type();
  if (size == 1) size = c.Number(8);
  if (size == 0) size = c.end - start;
  // Rejects a header cut short, a box smaller than its own header (size 4 after an 8-byte header)
  // and one reaching past the enclosing end. With a 64-bit size of 24 at start 0, at is 16 and the
  // box is accepted.
  if (c.failed || size < c.at - start || size > c.end - start) return false;
  box.body = c.at;
  box.end = start + static_cast<std::size_t>(size);
  c.at = box.end;
  return true;
}

namespace {

Cursor Inside(const std::string& bytes, const IsoBox& box, std::size_t skip = 0) {
  // Clamping to box.end keeps at from passing end when skip is larger than a short box; otherwise
  // end - at in Number would wrap.
  return Cursor{bytes, std::min(box.body + skip, box.end), box.end};
}

void ReadItemInfo(const std::string& bytes, const IsoBox& iinf, MetaBoxes& meta) {
  Cursor c = Inside(bytes, iinf);
  const int version = static_cast<int>(c.Number(1));
  c.Number(3);
  // Entries are walked until the box ends rather than by this count.
  c.Number(version == 0 ? 2 : 4);  // entry count
  IsoBox infe;
  while (!c.Done() && NextBox(c, infe)) {
    Cursor e = Inside(bytes, infe);
    const int entry_version = static_cast<int>(e.Number(1));
    e.Number(3);
    // Only versions 2 and up carry an item type after the item id and protection index; older
    // entries are passed over.
    if (infe.type != "infe" || entry_version < 2) continue;
    const std::uint64_t item = e.Number(entry_version == 2 ? 2 : 4);
    e.Number(2);  // protection
    // The first Exif item found is kept; later ones are ignored.
    if (e.Type() == "Exif" && !e.failed && meta.exif_item == 0) meta.exif_item = item;
  }
}

void ReadItemLocations(const std::string& bytes, const IsoBox& iloc, MetaBoxes& meta) {
  Cursor c = Inside(bytes, iloc);
  const int version = static_cast<int>(c.Number(1));
  c.Number(3);
  const std::uint64_t sizes = c.Number(2);
  // Four 4-bit sizes in bytes: 0x4400 gives offset 4, length 4, base 0, index 0. A size of 0 reads
  // nothing and yields 0.
  const int offset_size = static_cast<int>(sizes >> 12);
  const int length_size = static_cast<int>((sizes >> 8) & 15);
  const int base_size = static_cast<int>((sizes >> 4) & 15);
  const int index_size = version == 0 ? 0 : static_cast<int>(sizes & 15);
  const std::uint64_t items = c.Number(version < 2 ? 2 : 4);
  for (std::uint64_t i = 0; i < items && !c.Done(); ++i) {
    const std::uint64_t item = c.Number(version < 2 ? 2 : 4);
    // The low 4 bits are the construction method; only method 0 (file offsets) is stored below.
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
    // A later entry for the same item replaces an earlier one.
    if (method == 0) meta.locations[item] = found;
  }
}

void ReadProperties(const std::string& bytes, const IsoBox& iprp, MetaBoxes& meta) {
  Cursor c = Inside(bytes, iprp);
  IsoBox child;
  while (!c.Done() && NextBox(c, child)) {
    if (child.type == "ipco") {
      Cursor p = Inside(bytes, child);
      IsoBox property;
      while (!p.Done() && NextBox(p, property)) {
        std::string profile;
        Cursor colr = Inside(bytes, property);
        if (property.type == "colr") {
          const std::string kind = colr.Type();
          if (kind == "prof" || kind == "rICC") profile = bytes.substr(colr.at, colr.end - colr.at);
        }
        // One entry is pushed per property, empty for all but ICC "colr", so ipma's 1-based index
        // i finds its profile at i - 1; sizes are filled the same way.
        meta.colour_profiles.push_back(profile);
        std::pair<std::uint32_t, std::uint32_t> size{0, 0};
        if (property.type == "ispe") {
          Cursor ispe = Inside(bytes, property, 4);  // past version and flags
          size.first = static_cast<std::uint32_t>(ispe.Number(4));
          size.second = static_cast<std::uint32_t>(ispe.Number(4));
          if (ispe.failed) size = {0, 0};
        }
        meta.sizes.push_back(size);
      }
    } else if (child.type == "ipma") {
      Cursor a = Inside(bytes, child);
      const int version = static_cast<int>(a.Number(1));
      // Flag bit 0 selects 2-byte property indexes; the top bit of each index, the essential flag,
      // is masked off.
      const bool wide = (a.Number(3) & 1) != 0;
      const std::uint64_t entries = a.Number(4);
      for (std::uint64_t i = 0; i < entries && !a.Done(); ++i) {
        const std::uint64_t item = a.Number(version < 1 ? 2 : 4);
        const std::uint64_t count = a.Number(1);
        for (std::uint64_t k = 0; k < count && !a.Done(); ++k) {
          // Wide bytes 0x80 0x03 give 0x8003 & 0x7FFF = 3, the third property.
          const std::uint64_t index = wide ? a.Number(2) & 0x7FFF : a.Number(1) & 0x7F;
          meta.properties[item].push_back(index);
        }
      }
    }
  }
}

}  // namespace

MetaBoxes ReadMeta(const std::string& bytes, const IsoBox& meta_box) {
  MetaBoxes meta;
  // The 4 skipped bytes are meta's version and flags.
  Cursor c = Inside(bytes, meta_box, 4);
  IsoBox child;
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

}  // namespace heif_boxes
