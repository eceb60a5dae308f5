#include "make_copy.h"

#include <fstream>
#include <iterator>

#include "copy_geometry.h"
#include "failure_reason.h"
#include "fit_copy.h"
#include "folder_files.h"
#include "image_reader.h"
#include "image_limits.h"
#include "jpeg_file.h"
#include "os.h"
#include "partial_copy.h"
#include "policy_rules.h"
#include "run_folder.h"
#include "time_limit.h"

namespace fs = std::filesystem;

bool IsWholeJpeg(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return in && IsCompleteJpeg(in);
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path FolderOf(const fs::path& target) {
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

std::vector<std::string> ImageMagickRun(const std::vector<std::string>& imagemagick,
                                        const std::vector<std::string>& args,
                                        std::size_t sources) {
  std::vector<std::string> command = imagemagick;
  const std::vector<std::string> limits = LimitArguments();
  command.insert(command.end(), limits.begin(), limits.end());
  const std::vector<std::string> time = TimeLimitArguments(SecondsPerSource(), sources);
  command.insert(command.end(), time.begin(), time.end());
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

namespace {

// What is beyond the limits, from the header: the image as ImageMagick
// would hold it (a JPEG as the decoder reduces it; a 109 KB PNG may declare
// 30000x30000), or the copy that the box asks for (a box of 16000 enlarges
// a 1200x900 photo to 192 MP). Empty when neither is, or the size is unsaid.
std::string BeyondLimitsFromHeader(const fs::path& source, const CopyRecipe& recipe) {
  std::ifstream in(source, std::ios::binary);
  const std::optional<Box> size = ImageDimensions(in);
  if (!size || size->width < 1 || size->height < 1) return {};
  if (BeyondOurLimits(recipe.decode_size
                          ? JpegDecodedSize(size->width, size->height, recipe.decode_size)
                          : *size)) {
    return kTooLarge;
  }
  const Box copy = recipe.exact_size ? recipe.size : FitInBox(size->width, size->height, recipe.size);
  return BeyondOurLimits(copy) ? kCopyTooLarge : std::string();
}

// Asked only after a failure: ImageMagick refuses some images beyond its
// limits (those of its policy here, or ours) without saying so. Its answer
// goes into the run's own folder.
bool BeyondImageMagickLimits(const std::vector<std::string>& imagemagick, const fs::path& source,
                             TemporaryNames& names) {
  std::ifstream in(source, std::ios::binary);
  const std::optional<Box> size = ImageDimensions(in);
  std::string why;
  std::error_code no_folder;
  const fs::path run_folder = fs::temp_directory_path(no_folder);
  const fs::path listing =
      size && !no_folder ? NewTemporaryFile(names, run_folder, ".txt", why) : fs::path();
  if (listing.empty()) return false;
  adapter_os::RunWithOutputFile(ImageMagickRun(imagemagick, {"-list", "resource"}), listing);
  const std::string limits = ReadAll(listing);
  std::error_code ignored;
  fs::remove(listing, ignored);
  return ExceedsResourceLimits(*size, limits) || BeyondPixelCache(*size, limits);
}

bool DiskNearlyFull(const fs::path& folder) {
  constexpr std::uintmax_t kRoomForACopy = 64 * 1024 * 1024;
  std::error_code error;
  const fs::space_info space = fs::space(folder, error);
  return error || space.available < kRoomForACopy;
}

}  // namespace

std::string ProblemBeforeImageMagick(const fs::path& source, const CopyRecipe& recipe) {
  std::error_code error;
  const fs::file_status status = fs::status(source, error);
  if (!fs::exists(status)) return "no such file";
  if (fs::is_directory(status)) return "a folder that cannot be opened";
  if (!std::ifstream(source, std::ios::binary)) return "cannot be read here";
  // Only the reader that the first bytes name reads a file, and only one
  // that the policy allows: ImageMagick would pick one by the name (MPC maps
  // the file that "photo.cache" leads to) or by what it finds inside.
  if (recipe.reader.empty()) return kNotAnImage;
  if (!PolicyAllowsReading(SecurityPolicy(), recipe.reader)) return kRefusedByPolicy;
  if (recipe.source.empty()) return "its name cannot be given to ImageMagick here";
  return BeyondLimitsFromHeader(source, recipe);
}

namespace {

// Makes the copy of `recipe` as usual into a new partial copy `copy`; ""
// when it holds a whole JPEG, else why not.
std::string MakeUsualCopy(const std::vector<std::string>& imagemagick, const fs::path& source,
                          const CopyRecipe& recipe, const adapter_os::HeldFolder& folder,
                          TemporaryNames& names, adapter_os::PartialCopy& copy) {
  std::error_code error;
  const std::uintmax_t source_size = fs::file_size(source, error);
  const std::string no_partial = NewPartialCopy(names, folder, source, copy);
  if (!no_partial.empty()) return no_partial;

  const int seconds = SecondsPerSource();
  const adapter_os::ToolRun run = adapter_os::RunIntoCopy(
      ImageMagickRun(imagemagick, CopyArguments(recipe)), copy, adapter_os::TimeLimit{seconds});

  if (adapter_os::StopRequested()) return "stopped";
  // Whatever ImageMagick made of it: a file item's source went with the folder.
  if (!folder.StillNamed()) return adapter_os::kFolderMoved;
  if (!run.started) return "ImageMagick could not be started: " + run.errors;
  if (const std::string not_running = ImageMagickNotRunning(run.status, run.errors);
      !not_running.empty()) {
    return not_running;
  }
  if (run.status != 0 && (run.timed_out || MentionsTimeLimit(run.errors))) {
    return TookTooLong(seconds);
  }
  if (run.status != 0) {
    const std::string reason = FailureReason(run.errors, source_size);
    return reason == kDamaged && BeyondImageMagickLimits(imagemagick, source, names) ? kTooLarge
                                                                                     : reason;
  }
  if (MentionsDamage(run.errors)) return "damaged image: only part of it could be read";
  if (!IsWholeJpeg(copy.ReadAs())) {
    // ImageMagick ended well and wrote no whole picture: the disk, when it
    // is (nearly) full; else it made no picture of the source (an SVG that
    // includes itself).
    return DiskNearlyFull(folder.Reach())
               ? "the copy could not be written whole (is the disk full?)"
               : kDamaged;
  }
  return {};
}

}  // namespace

CopyOutcome MakeCopy(const std::vector<std::string>& imagemagick, const fs::path& source,
                     const fs::path& target, const adapter_os::HeldFolder& folder,
                     const Box& box, const std::string& filter, const SharingOptions& sharing,
                     TemporaryNames& names, const UsualCopy& over_limit) {
  // Never opened: reading a pipe or a device would wait for ever.
  std::error_code type_error;
  const std::string not_a_file = NotAFileReason(fs::status(source, type_error).type());
  if (!not_a_file.empty()) return {false, not_a_file};
  // Windows' "\\?\C:\..." is absolute as it stands: the library would put
  // the current folder before it.
  const bool literal = adapter_os::PathText(source).rfind("\\\\?\\", 0) == 0;
  const CopyRecipe recipe =
      RecipeFor(literal ? source : fs::absolute(source), box, filter, sharing.strip);
  const std::string before = ProblemBeforeImageMagick(source, recipe);
  if (!before.empty()) return {false, before};

  // Never begun where the folder's name leads elsewhere now.
  if (!folder.StillNamed()) return {false, adapter_os::kFolderMoved};
  adapter_os::PartialCopy copy;
  CopyOutcome outcome;
  UsualCopy usual = over_limit;
  if (usual.bytes == 0) {
    outcome.problem = MakeUsualCopy(imagemagick, source, recipe, folder, names, copy);
    if (!outcome.problem.empty()) return outcome;  // a copy not put in place is removed as it goes
    std::error_code error;
    usual.bytes = sharing.size_limit > 0 ? fs::file_size(copy.ReadAs(), error) : 0;
    if (usual.bytes > sharing.size_limit) usual.quality = QualityOf(copy.ReadAs());
  }
  // A copy that fits as made is that copy, unchanged.
  if (sharing.size_limit > 0 && usual.bytes > sharing.size_limit) {
    const FittedCopy fitted = FitUnderLimit(imagemagick, recipe, usual, sharing.size_limit,
                                            folder, source, names, copy);
    if (!fitted.problem.empty()) return {false, fitted.problem};
    outcome.fitted = fitted.how;
  }
  const std::string not_placed = copy.PutInPlace(adapter_os::PathText(target.filename()));
  if (not_placed == adapter_os::kFolderMoved) {
    outcome.problem = not_placed;
  } else if (!not_placed.empty()) {
    outcome.problem = "cannot put the copy in place: " + not_placed;
  } else {
    outcome.made = true;
  }
  return outcome;
}
