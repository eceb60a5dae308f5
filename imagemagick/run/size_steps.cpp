/*
 * Derives the smaller sizes a copy steps through to meet a byte limit, the step to try after a
 * miss, and a guess from the header whether a copy will be over.
 */
#include "size_steps.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "copy_geometry.h"
#include "human_size.h"
#include "image_limits.h"

std::vector<Box> FewerPixelSteps(const Box& copy) {
  const bool wide = copy.width >= copy.height;
  const long longer = wide ? copy.width : copy.height;
  const long shorter = wide ? copy.height : copy.width;
  std::vector<Box> steps;
  for (long edge = longer; edge > kSmallestEdge;) {
    // Each step cuts a tenth of the edge: 1000 gives 900, then 810; the last step is clamped to
    // kSmallestEdge, so 70 gives 64.
    edge = std::max(kSmallestEdge, edge - std::max(1L, edge / 10));
    // Rounded, at least a pixel: a 64-pixel copy of a panorama is a line.
    const long other = std::max(1L, (shorter * edge * 2 + longer) / (longer * 2));
    // The other edge is shorter*edge/longer, rounded to nearest: 1000x750 at edge 900 gives 675.
    steps.push_back(wide ? Box{edge, other} : Box{other, edge});
  }
  return steps;
}

std::size_t StepAfterMiss(const std::vector<Box>& steps, std::size_t tried, std::uintmax_t bytes,
                          std::uintmax_t limit) {
  const double pixels = static_cast<double>(steps[tried].width) * steps[tried].height;
  // wanted scales the missed step's pixels by limit/bytes: 900x675 at 500 KB against a 250 KB
  // limit wants 303750 pixels.
  const double wanted = pixels * static_cast<double>(limit) / static_cast<double>(bytes);
  std::size_t next = tried + 1;
  // The last step is never passed over, so kSmallestEdge is tried before the steps run out.
  while (next + 1 < steps.size() &&
         static_cast<double>(steps[next].width) * steps[next].height > wanted) {
    ++next;
  }
  return std::min(next, steps.size());
}

bool CopyLikelyOver(std::uintmax_t source_bytes, double source_pixels, double copy_pixels,
                    double bytes_factor, std::uintmax_t limit) {
  if (source_pixels <= 0 || copy_pixels <= 0) return false;
  const double ratio = copy_pixels / source_pixels;
  // An enlarged copy holds about its source's detail, no more.
  const double estimate =
      static_cast<double>(source_bytes) * bytes_factor * (ratio < 1 ? 1.5 * ratio : 1.0);
  return estimate > static_cast<double>(limit);
}

std::string LimitText(std::uintmax_t bytes) {
  std::string text = HumanSize(bytes);
  // "1.0 MB" reads as more exact than it is.
  const std::size_t point = text.find(".0 ");
  // Erasing two characters at the point turns "1.0 MB" into "1 MB".
  if (point != std::string::npos) text.erase(point, 2);
  return text;
}

bool LikelyOverLimit(const std::filesystem::path& source, const CopyRecipe& recipe, std::uintmax_t limit) {
  const double factor = recipe.reader == "JPEG" ? 1.0 : recipe.reader == "HEIC" ? 2.0 : 0.0;
  if (factor == 0.0) return false;
  std::ifstream in(source, std::ios::binary);
  const std::optional<Box> size = in ? ImageDimensions(in) : std::nullopt;
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(source, error);
  if (!size || error) return false;
  const Box copy = recipe.exact_size ? recipe.size : FitInBox(size->width, size->height, recipe.size);
  return CopyLikelyOver(bytes, static_cast<double>(size->width) * static_cast<double>(size->height),
                        static_cast<double>(copy.width) * static_cast<double>(copy.height), factor,
                        limit);
}
