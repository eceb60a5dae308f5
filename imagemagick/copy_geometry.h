// Sizes of a copy: how an image fits the box, and how small a JPEG may be
// decoded before it is resized without the copy losing anything.
#pragma once

#include <optional>

#include "tool_arguments.h"

// The size that fits `width` x `height` into `box` keeping the aspect ratio,
// rounded as ImageMagick rounds a plain "-resize WxH".
Box FitInBox(long width, long height, const Box& box);

// The "-define jpeg:size" for a JPEG of that size: twice the copy's size in
// both directions, where that lets the decoder skip at least half the pixels
// each way; nothing otherwise. Never larger than the source, since the decoder
// would then enlarge it.
std::optional<Box> ReducedDecodeSize(long width, long height, const Box& box);
