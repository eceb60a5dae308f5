// Sizes of a copy: how an image fits the box, and how small a JPEG may be
// decoded, or another image be reduced, before it is resized without the
// copy losing anything.
#pragma once

#include <optional>

#include "tool_arguments.h"

// The size that fits `width` x `height` into `box` keeping the aspect ratio,
// rounded as ImageMagick rounds a plain "-resize WxH".
Box FitInBox(long width, long height, const Box& box);

// The "-define jpeg:size" for a JPEG of that size: the copy's own size, from
// which ImageMagick picks the smallest decoder scale whose result still holds
// the copy in both directions (see JpegDecodedSize); nothing where the
// decoder could skip no pixels, or would enlarge.
std::optional<Box> ReducedDecodeSize(long width, long height, const Box& box);

// The size ImageMagick's JPEG reader gives a `width` x `height` JPEG under
// "-define jpeg:size=REQUEST": 1/N of it with N the whole part of the smaller
// ratio, which libjpeg rounds up to its next scale k/8 (k = ceil(8/N)),
// rounding each edge up.
Box JpegDecodedSize(long width, long height, const std::optional<Box>& request);

// The whole factor by which an image of that size may be reduced by area
// averaging before the resize to its copy for `box`: the largest that still
// leaves the copy's size in both directions, as a JPEG's decode does; 1
// where that is less than two.
long BoxReduction(long width, long height, const Box& box);
