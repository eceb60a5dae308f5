// ImageMagick refuses images beyond the resource limits of its policy here,
// and for some formats (PNG) without a word. The adapter then compares the
// image's own size with the limits that ImageMagick lists.
#pragma once

#include <istream>
#include <optional>
#include <string>

#include "tool_arguments.h"

// Width and height from a JPEG, PNG or GIF header; nothing for other files.
std::optional<Box> ImageDimensions(std::istream& in);

// True when `size` is beyond the width, height or area limit of a
// "-list resource" listing ("Width: 16KP", "Area: 128MP").
bool ExceedsResourceLimits(const Box& size, const std::string& listing);

// True when holding `size` takes more than the "Map" limit of the listing,
// which ImageMagick 6 refuses silently; asked only after a failure without
// a reason.
bool BeyondPixelCache(const Box& size, const std::string& listing);
