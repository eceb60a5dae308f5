// The colour profile and EXIF of a HEIC or AVIF file, read from its boxes:
// ImageMagick 6 passes over the one and hands on the other in a form that
// its own JPEG writer does not mark as EXIF.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

struct HeifProfiles {
  bool is_heif = false;
  std::string colour_profile;  // ICC, empty when the file has none
  std::string exif;            // "Exif\0\0" + TIFF, as a JPEG's APP1 holds it
  std::uint32_t width = 0;     // the primary image's, from its "ispe"; 0 when unsaid
  std::uint32_t height = 0;
};

// From `in` positioned at the file's start.
HeifProfiles ReadHeifProfiles(std::istream& in);
