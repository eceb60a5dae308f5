#include "make_copy.h"

#include <fstream>

#include "copy_arguments.h"
#include "copy_geometry.h"
#include "failure_reason.h"
#include "image_limits.h"
#include "jpeg_file.h"
#include "os.h"

namespace fs = std::filesystem;

namespace {

// A hidden name beside the target, new for this copy; empty when the folder
// takes no new file (then `error` says why). Other workers, and other runs,
// hold some of these names at the same time; a name freed meanwhile is
// simply passed over.
fs::path NewTemporaryFile(const fs::path& target, std::string& error) {
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const fs::path candidate =
        folder / adapter_os::NativePath(".pixshrink-partial-" + std::to_string(attempt) + ".jpg");
    if (adapter_os::CreateNewFile(candidate, error)) return candidate;
  }
  return {};
}

bool IsWholeJpeg(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return in && IsCompleteJpeg(in);
}

CopyRecipe RecipeFor(const fs::path& source, const Box& box, const std::string& filter) {
  CopyRecipe recipe{adapter_os::PathText(source), std::nullopt, filter, box, false, {}};
  recipe.steps = SourceStepsFor(source);
  std::ifstream in(source, std::ios::binary);
  if (!in) return recipe;
  const std::optional<Box> dimensions = ReadJpegDimensions(in);
  if (!dimensions) return recipe;
  recipe.decode_size = ReducedDecodeSize(dimensions->width, dimensions->height, box);
  if (recipe.decode_size) {
    // The decoder's size is rounded its own way; the copy keeps the full image's.
    recipe.size = FitInBox(dimensions->width, dimensions->height, box);
    recipe.exact_size = true;
  }
  return recipe;
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Asked only after a failure: ImageMagick refuses some images beyond its
// limits without saying so.
bool BeyondImageMagickLimits(const std::vector<std::string>& imagemagick, const fs::path& source,
                             const fs::path& target) {
  std::ifstream in(source, std::ios::binary);
  const std::optional<Box> size = ImageDimensions(in);
  std::string why;
  const fs::path listing = size ? NewTemporaryFile(target, why) : fs::path();
  if (listing.empty()) return false;
  std::vector<std::string> command = imagemagick;
  command.insert(command.end(), {"-list", "resource"});
  adapter_os::RunWithOutputFile(command, listing);
  const std::string limits = ReadAll(listing);
  std::error_code ignored;
  fs::remove(listing, ignored);
  return ExceedsResourceLimits(*size, limits);
}

}  // namespace

CopyOutcome MakeCopy(const std::vector<std::string>& imagemagick, const fs::path& source,
                     const fs::path& target, const Box& box, const std::string& filter) {
  std::error_code error;
  const fs::file_status status = fs::status(source, error);
  if (!fs::exists(status)) return {false, "no such file"};
  if (fs::is_directory(status)) return {false, "a folder that cannot be opened"};
  const std::uintmax_t source_size = fs::file_size(source, error);
  if (!std::ifstream(source, std::ios::binary)) return {false, "cannot be read here"};

  std::string why;
  const fs::path temporary = NewTemporaryFile(target, why);
  if (temporary.empty()) return {false, "cannot write beside the copy's place: " + why};

  std::vector<std::string> command = imagemagick;
  const CopyRecipe recipe = RecipeFor(fs::absolute(source), box, filter);  // kept for its files
  const std::vector<std::string> args = CopyArguments(recipe);
  command.insert(command.end(), args.begin(), args.end());
  const adapter_os::ToolRun run = adapter_os::RunWithOutputFile(command, temporary);

  CopyOutcome outcome;
  if (adapter_os::StopRequested()) {
    outcome.problem = "stopped";
  } else if (!run.started) {
    outcome.problem = "ImageMagick could not be started: " + run.errors;
  } else if (run.status != 0) {
    outcome.problem = FailureReason(run.errors, source_size);
    if (outcome.problem == kDamaged && BeyondImageMagickLimits(imagemagick, source, target)) {
      outcome.problem = kTooLarge;
    }
  } else if (MentionsDamage(run.errors)) {
    outcome.problem = "damaged image: only part of it could be read";
  } else if (!IsWholeJpeg(temporary)) {
    outcome.problem = "the copy could not be written whole (is the disk full?)";
  } else {
    fs::rename(temporary, target, error);
    if (error) {
      outcome.problem = "cannot put the copy in place: " + error.message();
    } else {
      outcome.made = true;
      return outcome;
    }
  }
  fs::remove(temporary, error);
  return outcome;
}

namespace {

void RemoveFiles(const std::vector<fs::path>& files) {
  std::error_code ignored;
  for (const fs::path& file : files) fs::remove(file, ignored);
}

// A name that ImageMagick writes to as it stands ("%d" would be filled in).
bool IsPlainOutputName(const std::string& name) {
  return name.find_first_of("%[") == std::string::npos;
}

// The copies of `jobs` by one ImageMagick process; nothing when anything at
// all went wrong (then no file of it is left).
std::optional<std::vector<CopyOutcome>> MakeCopiesTogether(
    const std::vector<std::string>& imagemagick, const std::vector<CopyJob>& jobs,
    const Box& box, const std::string& filter) {
  std::vector<CopyRecipe> recipes;
  std::vector<fs::path> temporaries;
  std::vector<std::string> outputs;
  for (const CopyJob& job : jobs) {
    std::error_code error;
    // Sources that a single run names a trouble for are left to it.
    if (!fs::is_regular_file(job.source, error) || fs::file_size(job.source, error) == 0) break;
    std::string why;
    const fs::path temporary = NewTemporaryFile(job.target, why);
    if (temporary.empty()) break;
    temporaries.push_back(temporary);
    outputs.push_back(adapter_os::PathText(temporary));
    recipes.push_back(RecipeFor(fs::absolute(job.source), box, filter));
    if (!IsPlainOutputName(outputs.back())) break;
  }
  if (recipes.size() != jobs.size() || !IsPlainOutputName(outputs.back())) {
    RemoveFiles(temporaries);
    return std::nullopt;
  }

  std::vector<std::string> command = imagemagick;
  const std::vector<std::string> args = BatchArguments(recipes, outputs);
  command.insert(command.end(), args.begin(), args.end());
  const adapter_os::ToolRun run = adapter_os::RunWithOutputFile(command, temporaries.back());
  // On a failure or a damaged source each source is tried on its own, which
  // tells whose it was; other warnings (a missing configuration file) are
  // passed over, as for a single copy.
  bool whole = run.started && run.status == 0 && !MentionsDamage(run.errors);
  for (std::size_t i = 0; whole && i < temporaries.size(); ++i) whole = IsWholeJpeg(temporaries[i]);
  if (!whole) {
    RemoveFiles(temporaries);
    return std::nullopt;
  }
  std::vector<CopyOutcome> outcomes;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    std::error_code error;
    fs::rename(temporaries[i], jobs[i].target, error);
    if (error) {
      fs::remove(temporaries[i], error);
      outcomes.push_back({false, "cannot put the copy in place: " + error.message()});
    } else {
      outcomes.push_back({true, ""});
    }
  }
  return outcomes;
}

}  // namespace

std::vector<CopyOutcome> MakeCopies(const std::vector<std::string>& imagemagick,
                                    const std::vector<CopyJob>& jobs, const Box& box,
                                    const std::string& filter) {
  if (jobs.size() > 1) {
    if (auto outcomes = MakeCopiesTogether(imagemagick, jobs, box, filter)) return *outcomes;
  }
  std::vector<CopyOutcome> outcomes;
  for (const CopyJob& job : jobs) {
    outcomes.push_back(adapter_os::StopRequested()
                           ? CopyOutcome{false, "stopped"}
                           : MakeCopy(imagemagick, job.source, job.target, box, filter));
  }
  return outcomes;
}
