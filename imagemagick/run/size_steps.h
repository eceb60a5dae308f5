// How a copy is brought under a size limit: the quality that ImageMagick's
// own search finds, down to a floor of good quality, and below that fewer
// pixels, a tenth of the edge at a time, down to a smallest copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "copy_arguments.h"
#include "tool_arguments.h"

// Below this JPEG quality a copy shows blocks in smooth areas and rings at
// edges; fewer pixels at this quality look better (docs/adapter.md).
inline constexpr int kQualityFloor = 60;
// A copy that does not fit at this size (its longer edge) gets none.
inline constexpr long kSmallestEdge = 64;

// The sizes with fewer pixels that a copy of `copy`'s size may take, largest
// first: the longer edge a tenth less each time (at least a pixel), the last
// one kSmallestEdge; the shorter edge in proportion. Empty when the copy is
// that small already.
std::vector<Box> FewerPixelSteps(const Box& copy);

// The step to try after `tried`, whose copy at the floor came to `bytes`,
// more than `limit`: the first with at most the pixels in proportion to the
// bytes (a JPEG's bytes shrink more slowly than its pixels, so no step that
// fits is passed over); steps.size() when `tried` was the last.
std::size_t StepAfterMiss(const std::vector<Box>& steps, std::size_t tried,
                          std::uintmax_t bytes, std::uintmax_t limit);

// Whether a copy of `copy_pixels` from a source of `source_pixels` and
// `source_bytes` is likely over `limit` as made, judged from the source's
// bytes per pixel: a photo's copy a few times smaller each way holds more
// detail per pixel (its bytes per pixel about 1.5 to 2 times the source's at
// the same quality). `bytes_factor`: the source format's bytes against a
// JPEG's (HEIC about half). A wrong guess costs time, never the copy.
bool CopyLikelyOver(std::uintmax_t source_bytes, double source_pixels, double copy_pixels,
                    double bytes_factor, std::uintmax_t limit);

// Whether the copy of `source` by `recipe` is likely over `limit` as made
// (CopyLikelyOver, JPEG and HEIC); false for formats it cannot judge.
bool LikelyOverLimit(const std::filesystem::path& source, const CopyRecipe& recipe,
                     std::uintmax_t limit);

// The limit as a console line says it: "300 KB", "1 MB", "1.5 MB".
std::string LimitText(std::uintmax_t bytes);
