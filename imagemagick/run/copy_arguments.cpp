#include "copy_arguments.h"

#include <algorithm>
#include <utility>

#include "copy_mark.h"
#include "imagemagick_names.h"

namespace {

std::string Geometry(const Box& box) {
  return std::to_string(box.width) + "x" + std::to_string(box.height);
}

// One part in `reduction` as ImageMagick's geometry ("50%", "33.333333%"),
// whatever the locale: it rounds the edges it computes, so six places give
// each edge exactly.
std::string Percentage(long reduction) {
  const long millionths = std::max(1L, (100000000L + reduction / 2) / reduction);
  std::string fraction = std::to_string(1000000L + millionths % 1000000L).substr(1);
  fraction.erase(fraction.find_last_not_of('0') + 1);
  return std::to_string(millionths / 1000000L) + (fraction.empty() ? "" : "." + fraction) + "%";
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
  if (recipe.box_reduction > 1) {
    // Averaging whole blocks first costs a fraction of the resize it spares
    // (the benchmark's 16-bit PNGs of 2 MP: a tenth of their CPU); a
    // percentage holds whichever way the picture was turned.
    args.insert(args.end(), {"-scale", Percentage(recipe.box_reduction)});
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

namespace {

// Colour at half the resolution each way, as cameras and phones write it:
// under a size limit the bytes go to the brightness, where the eye sees
// detail (a detailed copy under 100 KB: quality 74 rather than 56).
const char kFittedSampling[] = "2x2";

}  // namespace

std::vector<std::string> FittedCopyArguments(const CopyRecipe& recipe, std::uintmax_t limit,
                                             const std::string& intermediate) {
  std::vector<std::string> args = CopyArguments(recipe);
  args.pop_back();
  if (!intermediate.empty()) {
    args.insert(args.end(), {"-quality", "100", "-write", "jpg:" + intermediate, "+quality"});
  }
  args.insert(args.end(), {"-sampling-factor", kFittedSampling, "-define",
                           "jpeg:extent=" + std::to_string(limit), "jpg:-"});
  return args;
}

std::vector<std::string> IntermediateArguments(const CopyRecipe& recipe) {
  std::vector<std::string> args = CopyArguments(recipe);
  args.insert(args.end() - 1, {"-quality", "100"});
  return args;
}

std::vector<std::string> StepArguments(const std::string& intermediate, const std::string& filter,
                                       const Box& size, int quality, std::uintmax_t limit) {
  std::vector<std::string> args = OneThread();
  args.push_back(FirstFrameOf("JPEG", intermediate));
  if (!filter.empty()) args.insert(args.end(), {"-filter", filter});
  args.insert(args.end(), {"-resize", Geometry(size) + "!", "-sampling-factor", kFittedSampling,
                           "-quality", std::to_string(quality)});
  if (limit > 0) args.insert(args.end(), {"-define", "jpeg:extent=" + std::to_string(limit)});
  args.push_back("jpg:-");
  return args;
}

std::string BatchRecord(std::size_t index, const std::string& source) {
  return "\x1e" + std::to_string(index) + "\t" + source + "\x1f";
}

std::vector<std::string> BatchArguments(const std::vector<CopyRecipe>& recipes,
                                        const std::vector<std::string>& outputs,
                                        const std::vector<std::string>& records,
                                        const std::vector<std::string>& fitted) {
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
    if (recipes[i].fit_limit > 0 && i < fitted.size() && !fitted[i].empty()) {
      // Settings hold for the rest of the run: each is taken back at once.
      group.insert(group.end(), {"-sampling-factor", kFittedSampling, "-define",
                                 "jpeg:extent=" + std::to_string(recipes[i].fit_limit), "-write",
                                 "jpg:" + fitted[i], "+define", "jpeg:extent",
                                 "+sampling-factor"});
    }
    // The last image stays for the final output, which needs one.
    if (i + 1 < recipes.size()) group.push_back("+delete");
    group.push_back(")");
    args.insert(args.end(), group.begin(), group.end());
  }
  args.push_back("null:");
  return args;
}
