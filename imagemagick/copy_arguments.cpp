/*
 * Builds ImageMagick's arguments for one copy. These are an optional JPEG decode hint, the
 * source's first frame flattened onto white, an optional filter, then the resize, written as JPEG
 * to standard output.
 */
#include "copy_arguments.h"

namespace {

std::string Geometry(const Box& box) {
  return std::to_string(box.width) + "x" + std::to_string(box.height);
}

}  // namespace

std::string FirstFrameOf(const std::string& absolute_path) {
  std::string read;
  for (const char c : absolute_path) {
    read += c;
    // Each '%' is doubled so that ImageMagick reads it as part of the name: "a%d.jpg" becomes
    // "a%%d.jpg[0]".
    if (c == '%') read += '%';
  }
  return read + "[0]";
}

std::vector<std::string> CopyArguments(const CopyRecipe& recipe) {
  std::vector<std::string> args;
  if (recipe.decode_size) {
    args.insert(args.end(), {"-define", "jpeg:size=" + Geometry(*recipe.decode_size)});
  }
  args.insert(args.end(), {FirstFrameOf(recipe.source), "-background", "white", "-alpha", "remove"});
  if (!recipe.filter.empty()) args.insert(args.end(), {"-filter", recipe.filter});
  args.insert(args.end(), {"-resize", Geometry(recipe.size) + (recipe.exact_size ? "!" : ""),
                           "jpg:-"});
  return args;
}
