/*
 * Sizes a copy to fit its box, and decides whether a JPEG may be decoded at reduced size, which
 * ReducedDecodeSize works out from FitInBox.
 */
#include "copy_geometry.h"

#include <algorithm>
#include <cmath>

Box FitInBox(long width, long height, const Box& box) {
  // The smaller ratio keeps both edges in the box: 4000x3000 in 1000x1000 scales by 0.25 to
  // 1000x750.
  const double scale = std::min(static_cast<double>(box.width) / static_cast<double>(width),
                                static_cast<double>(box.height) / static_cast<double>(height));
  const auto rounded = [scale](long edge) {
    return std::max(1L, static_cast<long>(std::floor(scale * static_cast<double>(edge) + 0.5)));
  };
  return Box{rounded(width), rounded(height)};
}

std::optional<Box> ReducedDecodeSize(long width, long height, const Box& box) {
  if (width < 1 || height < 1) return std::nullopt;
  const Box copy = FitInBox(width, height, box);
  const Box wanted{2 * copy.width, 2 * copy.height};
  // ImageMagick asks the decoder for 1/N of the size, N the whole part of this.
  const double reduction = std::min(static_cast<double>(width) / static_cast<double>(wanted.width),
                                    static_cast<double>(height) / static_cast<double>(wanted.height));
  // 4000x3000 gives wanted 2000x1500 and a reduction of exactly 2.0, so that hint is used.
  // 3000x2000 gives a copy of 1000x667, wanted 2000x1334 and about 1.5, so there is no hint.
  if (reduction < 2.0) return std::nullopt;
  return wanted;
}
