// The resource limits every ImageMagick run gets, the same on every system
// (those of Debian's policy; ImageMagick for Windows has none of its own, and
// a 30000x30000 PNG of 109 KB would take 10 GB there). An image beyond them
// is refused from its header, before ImageMagick is started. ImageMagick
// refuses images beyond the limits of its policy here too, and for some
// formats (PNG) without a word; the adapter then compares the image's own
// size with the limits that ImageMagick lists.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "tool_arguments.h"

// Width and height from the header of a JPEG, PNG, GIF, or of a format
// that DeclaredSize reads; nothing for other files.
std::optional<Box> ImageDimensions(std::istream& in);

// "-limit NAME VALUE" for width, height, area, memory, map and disk: a worker
// keeps its pixels within 256 MiB of memory and 512 MiB mapped, so it stays
// below 1 GiB, and an image larger than the area limit is refused rather
// than worked on from the disk.
std::vector<std::string> LimitArguments();

// True when an image decoded at `size` is beyond those limits.
bool BeyondOurLimits(const Box& size);

// True when `size` is beyond the width, height or area limit of a
// "-list resource" listing ("Width: 16KP", "Area: 128MP").
bool ExceedsResourceLimits(const Box& size, const std::string& listing);

// True when holding `size` takes more than the "Map" limit of the listing,
// which ImageMagick 6 refuses silently; asked only after a failure without
// a reason.
bool BeyondPixelCache(const Box& size, const std::string& listing);
