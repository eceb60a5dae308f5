// What the adapter reads back from a copy it wrote: the JPEG quality that
// ImageMagick chose, and whether its EXIF tells where it was taken.
#pragma once

#include <istream>
#include <optional>
#include <string>

// The quality (1 to 100) whose scaled standard luminance table is the
// JPEG's first quantisation table, as libjpeg scales it for a quality
// setting; the nearest where none is exactly it; nothing without a table.
std::optional<int> JpegQuality(std::istream& in);

// Whether the JPEG's EXIF has a GPS directory with a latitude or longitude.
bool CarriesGpsPosition(std::istream& in);

// The same, of a TIFF structure (EXIF without its "Exif\0\0").
bool TiffCarriesGpsPosition(const std::string& tiff);
