// What a source's own header says about the steps its copy needs beyond the
// plain ones: its colours, its orientation, which of its pictures to take.
// Read by the adapter itself, cheaply, so that plain files cost nothing more.
#pragma once

#include <istream>
#include <string>

struct SourceTraits {
  int orientation = 1;           // EXIF/TIFF orientation, 1 to 8
  bool orientation_unseen = false;  // ImageMagick does not read it (PNG, WebP)
  bool cmyk = false;             // CMYK or YCCK pixels
  bool has_colour_profile = false;
  int largest_picture = 0;       // the frame index of the largest picture
  bool heif = false;             // HEIC or AVIF: profiles read here, see below
  std::string heif_colour_profile;  // the ICC profile of a HEIF's primary image
  std::string heif_exif;            // its EXIF, as a JPEG carries it ("Exif\0\0" + TIFF)
};

// The traits of the file in `in`: a JPEG, TIFF, ICO, PNG, WebP, PSD or HEIF; the plain
// defaults for anything else or anything unreadable.
SourceTraits ReadSourceTraits(std::istream& in);

// True when the orientation turns the picture a quarter (5 to 8): its width
// and height trade places.
bool OrientationTransposes(int orientation);
