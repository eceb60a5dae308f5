#include "copy_arguments.h"

#include <algorithm>
#include <utility>

#include "copy_mark.h"
#include "imagemagick_names.h"

namespace {

std::string Geometry(const Box& box) {
  return std::to_string(box.width) + "x" + std::to_string(box.height);
}

}  // namespace

std::string FirstFrameOf(const std::string& reader, const std::string& absolute_path,
                         int frame) {
  return (reader.empty() ? "" : reader + ":") + DoubledPercentSigns(absolute_path) + "[" +
         std::to_string(frame) + "]";
}

std::string FirstFrameOf(const CopyRecipe& recipe) {
  return FirstFrameOf(recipe.reader, recipe.source, recipe.steps.picture);
}

namespace {

// Reads the source and makes the copy's image. White is given by its number:
// a colour name needs colors.xml, which not every ImageMagick ships. In a batch a decode size set
// for one source is unset again for the next that has none (ImageMagick 6
// refuses to unset one that was never set).
void AddCopySteps(const CopyRecipe& recipe, bool& decode_size_set,
                  std::vector<std::string>& args) {
  if (recipe.decode_size) {
    args.insert(args.end(), {"-define", "jpeg:size=" + Geometry(*recipe.decode_size)});
    decode_size_set = true;
  } else if (decode_size_set) {
    args.insert(args.end(), {"+define", "jpeg:size"});
    decode_size_set = false;
  }
  args.push_back(FirstFrameOf(recipe));
  AddReadingSteps(recipe.steps, args);
  args.insert(args.end(), {"-background", "#FFFFFF", "-alpha", "remove"});
  if (!recipe.filter.empty()) args.insert(args.end(), {"-filter", recipe.filter});
  Box size = recipe.size;
  // An exact size is the source's as stored; upright, a quarter turn swaps it.
  if (recipe.exact_size && OrientationTransposes(recipe.steps.orientation)) {
    std::swap(size.width, size.height);
  }
  args.insert(args.end(), {"-resize", Geometry(size) + (recipe.exact_size ? "!" : "")});
  AddColourSteps(recipe.steps, args);
  // A copy is known by its mark: a file of its name without one is the user's.
  args.insert(args.end(), {"-set", "comment", kCopyMark});
}

// The adapter runs one ImageMagick per core already; its own threads would
// only contend with the other workers.
std::vector<std::string> OneThread() { return {"-limit", "thread", "1"}; }

}  // namespace

std::vector<std::string> CopyArguments(const CopyRecipe& recipe) {
  std::vector<std::string> args = OneThread();
  bool decode_size_set = false;
  AddCopySteps(recipe, decode_size_set, args);
  args.push_back("jpg:-");
  return args;
}

std::string BatchRecord(std::size_t index, const std::string& source) {
  return "\x1e" + std::to_string(index) + "\t" + source + "\x1f";
}

std::vector<std::string> BatchArguments(const std::vector<CopyRecipe>& recipes,
                                        const std::vector<std::string>& outputs,
                                        const std::vector<std::string>& records) {
  std::vector<std::string> args = OneThread();
  bool decode_size_set = false;
  for (std::size_t i = 0; i < recipes.size(); ++i) {
    std::vector<std::string> group{"("};
    AddCopySteps(recipes[i], decode_size_set, group);
    const auto read = std::find(group.begin(), group.end(), FirstFrameOf(recipes[i]));
    if (read != group.end()) group.insert(read + 1, {"null:", "-delete", "1"});
    // "%i": the name of the image in hand, whichever it is.
    // The record goes into a file of its own, written whole before the copy:
    // a run stopped half-way still shows which copies are their source's.
    group.insert(group.end(), {"-set", "pixshrink-record", BatchRecord(i, "%i"), "-format",
                               "%[pixshrink-record]", "-write", "info:" + records[i], "-write",
                               "jpg:" + outputs[i]});
    // The last image stays for the final output, which needs one.
    if (i + 1 < recipes.size()) group.push_back("+delete");
    group.push_back(")");
    args.insert(args.end(), group.begin(), group.end());
  }
  args.push_back("null:");
  return args;
}
