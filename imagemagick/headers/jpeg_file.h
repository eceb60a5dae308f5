// What the adapter reads of a JPEG file itself: its size, from the header,
// and whether a written copy is whole.
#pragma once

#include <istream>
#include <optional>

#include "tool_arguments.h"

// Width and height from the frame header; nothing when `in` holds no JPEG.
std::optional<Box> ReadJpegDimensions(std::istream& in);

// True when `in` holds a JPEG whose headers are intact up to the image data
// and that ends with the end-of-image marker: a copy that was cut short
// (a full disk, a killed encoder) fails this.
bool IsCompleteJpeg(std::istream& in);
