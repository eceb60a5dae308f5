// The image directories of a TIFF structure (a TIFF file, or the EXIF of a
// JPEG or HEIF), read for what a copy needs of each picture.
#pragma once

#include <istream>
#include <string>
#include <vector>

struct TiffDirectory {
  long width = 0;
  long height = 0;
  int orientation = 1;
  int photometric = -1;
  bool has_colour_profile = false;
};
using TiffDirectories = std::vector<TiffDirectory>;

// The directories in the order that ImageMagick numbers a TIFF's pictures,
// `in` positioned anywhere with the TIFF header at offset 0; empty when it
// holds no TIFF. A broken chain ends the list where it breaks.
TiffDirectories ReadTiffDirectories(std::istream& in);

// The same TIFF structure with the orientation of its first directory set
// to 1, where it has one; as it is otherwise.
std::string WithUprightOrientation(std::string tiff);
