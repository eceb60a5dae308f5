/*
 * Sizes a copy from the image's stored edges: FitInBox gives the copy, and Reduction turns the
 * image-to-copy ratio into a whole factor. ReducedDecodeSize and BoxReduction use that factor to
 * pick a JPEG decode size or a block scale, and JpegDecodedSize predicts what the decoder returns.
 */
#include "copy_geometry.h"

#include <algorithm>
#include <cmath>

Box FitInBox(long width, long height, const Box& box) {
  const double scale = std::min(static_cast<double>(box.width) / static_cast<double>(width),
                                static_cast<double>(box.height) / static_cast<double>(height));
  const auto rounded = [scale](long edge) {
    // Halves round up and no edge drops below 1: at scale 0.5, an edge of 3 becomes 2.
    return std::max(1L, static_cast<long>(std::floor(scale * static_cast<double>(edge) + 0.5)));
  };
  return Box{rounded(width), rounded(height)};
}

namespace {

// ImageMagick asks the decoder for 1/N of the size, N the whole part of this.
long Reduction(long width, long height, const Box& request) {
  const double ratio = std::min(static_cast<double>(width) / static_cast<double>(request.width),
                                static_cast<double>(height) / static_cast<double>(request.height));
  // Capping at a million keeps a huge ratio within a long before the cast.
  return ratio >= 1e6 ? 1000000 : static_cast<long>(ratio);
}

}  // namespace

std::optional<Box> ReducedDecodeSize(long width, long height, const Box& box) {
  if (width < 1 || height < 1) return std::nullopt;
  const Box copy = FitInBox(width, height, box);
  if (Reduction(width, height, copy) < 2) return std::nullopt;
  return copy;
}

Box JpegDecodedSize(long width, long height, const std::optional<Box>& request) {
  if (!request || request->width < 1 || request->height < 1) return Box{width, height};
  const long reduction = Reduction(width, height, *request);
  if (reduction < 2) return Box{width, height};
  // For example, reduction 3 gives 3/8, so a 4000x3000 JPEG decodes to 1500x1125.
  const long eighths = (8 + reduction - 1) / reduction;  // libjpeg's scale k/8
  return Box{(width * eighths + 7) / 8, (height * eighths + 7) / 8};
}

long BoxReduction(long width, long height, const Box& box) {
  if (width < 1 || height < 1) return 1;
  const long reduction = Reduction(width, height, FitInBox(width, height, box));
  return reduction < 2 ? 1 : reduction;
}
