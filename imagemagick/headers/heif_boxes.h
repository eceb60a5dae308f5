// The boxes of an ISO base media file (HEIC, AVIF), read from its bytes:
// numbers and boxes that never read past the end, and what its meta box
// says of its items.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace heif_boxes {

// Big-endian numbers and boxes of a byte string, read without ever
// reading past its end (a short read gives zeros and marks it failed).
struct Cursor {
  const std::string& bytes;
  std::size_t at = 0;
  std::size_t end = 0;
  bool failed = false;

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

struct IsoBox {
  std::string type;
  std::size_t body = 0;  // offset of the contents
  std::size_t end = 0;
};

// The next box inside `c`, which is moved past it.
bool NextBox(Cursor& c, IsoBox& box);

struct Extent {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

struct MetaBoxes {
  std::uint64_t primary = 0;
  std::uint64_t exif_item = 0;
  std::map<std::uint64_t, std::vector<Extent>> locations;  // file offsets only
  std::vector<std::string> colour_profiles;                // by property index - 1
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;  // "ispe", the same way; 0x0 else
  std::map<std::uint64_t, std::vector<std::uint64_t>> properties;  // item -> indexes
};

// The items of `meta_box`, whose bytes `bytes` holds.
MetaBoxes ReadMeta(const std::string& bytes, const IsoBox& meta_box);

}  // namespace heif_boxes
