#include "copy_recipe.h"

#include <cctype>
#include <fstream>

#include "copy_geometry.h"
#include "image_limits.h"
#include "image_reader.h"
#include "jpeg_file.h"
#include "os.h"
#include "stream_bytes.h"

namespace fs = std::filesystem;

namespace {

// The first bytes of `file`, up to 4 KiB.
std::string HeadOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return ReadBytes(in, 4096);
}

// The source's extension when it is a plain one, for ImageMagick to tell a
// format by when no reader is named.
std::string PlainExtension(const fs::path& source) {
  const std::string extension = adapter_os::PathText(source.extension());
  for (std::size_t i = 1; i < extension.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(extension[i])) || i > 8) return {};
  }
  return extension;
}

}  // namespace

CopyRecipe RecipeFor(const fs::path& source, const Box& box, const std::string& filter,
                     bool strip) {
  CopyRecipe recipe{adapter_os::PathText(source), std::nullopt, filter, box, false, {}, {}, {}};
  recipe.reader = ReaderOfContent(HeadOf(source), adapter_os::PathText(source.filename()));
  // A name that ImageMagick would take for another file, or for several, is
  // read through a name of the run's own instead.
  if (NeedsNameOfItsOwn(recipe.source, !recipe.reader.empty())) {
    recipe.own_name = std::make_shared<ScratchFiles>();
    std::string why;
    // Without one, nothing is read: see ProblemBeforeImageMagick.
    recipe.source = recipe.own_name->Link(source, PlainExtension(source), why);
  }
  recipe.steps = SourceStepsFor(source, strip);
  std::ifstream in(source, std::ios::binary);
  if (!in) return recipe;
  // A PNG's header holds the picture's own size (others may hold a canvas,
  // a page, or the size before a turn); a JPEG's decoder reduces it itself.
  const bool png = recipe.reader == "PNG";
  const std::optional<Box> size = png ? ImageDimensions(in) : ReadJpegDimensions(in);
  if (!size) return recipe;
  if (png) {
    recipe.box_reduction = BoxReduction(size->width, size->height, box);
  } else {
    recipe.decode_size = ReducedDecodeSize(size->width, size->height, box);
  }
  if (recipe.decode_size || recipe.box_reduction > 1) {
    // Reduced its own way first; the copy keeps the full image's size.
    recipe.size = FitInBox(size->width, size->height, box);
    recipe.exact_size = true;
  }
  return recipe;
}
