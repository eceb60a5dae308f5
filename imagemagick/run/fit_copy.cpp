#include "fit_copy.h"

#include <fstream>
#include <optional>

#include "batch_messages.h"
#include "copy_arguments.h"
#include "copy_facts.h"
#include "failure_reason.h"
#include "jpeg_file.h"
#include "make_copy.h"
#include "partial_copy.h"
#include "size_steps.h"
#include "time_limit.h"

namespace fs = std::filesystem;

int QualityOf(const fs::path& jpeg) {
  std::ifstream in(jpeg, std::ios::binary);
  const std::optional<int> quality = in ? JpegQuality(in) : std::nullopt;
  return quality.value_or(0);
}

namespace {

std::uintmax_t BytesOf(const fs::path& file) {
  std::error_code error;
  const std::uintmax_t bytes = fs::file_size(file, error);
  return error ? 0 : bytes;
}

Box SizeOf(const fs::path& jpeg, const Box& otherwise) {
  std::ifstream in(jpeg, std::ios::binary);
  const std::optional<Box> size = ReadJpegDimensions(in);
  return size.value_or(otherwise);
}

// The run's own files of one search, removed with it.
struct SearchFiles {
  fs::path intermediate;
  fs::path candidate;
  ~SearchFiles() {
    std::error_code ignored;
    if (!intermediate.empty()) fs::remove(intermediate, ignored);
    if (!candidate.empty()) fs::remove(candidate, ignored);
  }
};

// Why a run made nothing: empty when it ran well.
std::string RunProblem(const adapter_os::ToolRun& run, int seconds) {
  if (adapter_os::StopRequested()) return "stopped";
  if (!run.started) return "ImageMagick could not be started: " + run.errors;
  if (run.status == 0) return {};
  if (run.timed_out || MentionsTimeLimit(run.errors)) return TookTooLong(seconds);
  const std::string not_running = ImageMagickNotRunning(run.status, run.errors);
  return not_running.empty() ? FailureReason(run.errors, 1) : not_running;
}

// One search: what every run of it needs.
struct Search {
  Search(const std::vector<std::string>& imagemagick, const CopyRecipe& recipe,
         std::uintmax_t limit, const adapter_os::HeldFolder& folder, const fs::path& source,
         TemporaryNames& names)
      : imagemagick_(imagemagick), recipe_(recipe), limit_(limit), folder_(folder),
        source_(source), names_(names) {}

  // Runs `args` into a new partial copy; "" when it holds a whole JPEG.
  std::string IntoNewCopy(const std::vector<std::string>& args, adapter_os::PartialCopy& made) {
    if (!folder_.StillNamed()) return adapter_os::kFolderMoved;
    const std::string no_partial = NewPartialCopy(names_, folder_, source_, made);
    if (!no_partial.empty()) return no_partial;
    const std::string failed = RunProblem(
        adapter_os::RunIntoCopy(ImageMagickRun(imagemagick_, args), made, Limit()), seconds_);
    if (!failed.empty()) return failed;
    return IsWholeJpeg(made.ReadAs()) ? "" : "the copy could not be written whole";
  }

  // Runs `args` into the file `output` of the run's folder.
  std::string IntoFile(const std::vector<std::string>& args, const fs::path& output) {
    return RunProblem(
        adapter_os::RunWithOutputFile(ImageMagickRun(imagemagick_, args), output, Limit()),
        seconds_);
  }

  // A new file in the run's folder; empty when none can be made.
  fs::path NewFile() {
    std::error_code error;
    const fs::path folder = fs::temp_directory_path(error);
    std::string why;
    return error ? fs::path() : NewTemporaryFile(names_, folder, ".jpg", why);
  }

  const std::vector<std::string>& imagemagick_;
  const CopyRecipe& recipe_;
  const std::uintmax_t limit_;
  const adapter_os::HeldFolder& folder_;
  const fs::path& source_;
  TemporaryNames& names_;
  const int seconds_ = SecondsPerSource();

  adapter_os::TimeLimit Limit() const { return adapter_os::TimeLimit{seconds_}; }
};

// The largest of `steps` whose copy at the floor fits, made from the
// intermediate; steps.size() when none does; `problem` when a run failed.
std::size_t LargestFittingStep(Search& search, const std::vector<Box>& steps,
                               const std::string& intermediate, const fs::path& candidate,
                               std::string& problem) {
  // `fits` above the last step known to miss, below the first known to fit.
  std::size_t missed = 0;  // one more than the last known miss (0: the full size)
  std::size_t fits = steps.size();
  std::size_t next = 0;
  // Each try leaves fewer steps between the two: at most one per step.
  while (next < fits && missed < fits && !adapter_os::StopRequested()) {
    problem = search.IntoFile(
        StepArguments(intermediate, search.recipe_.filter, steps[next], kQualityFloor, 0),
        candidate);
    if (!problem.empty()) return steps.size();
    const std::uintmax_t bytes = BytesOf(candidate);
    if (bytes > 0 && bytes <= search.limit_) {
      fits = next;
      // Steps passed over on the way may fit too: half way back.
      next = missed + (fits - missed) / 2;
    } else {
      missed = next + 1;
      next = fits == steps.size() ? StepAfterMiss(steps, next, bytes, search.limit_)
                                  : missed + (fits - missed) / 2;
    }
  }
  if (adapter_os::StopRequested()) problem = "stopped";
  return fits;
}

}  // namespace

FittedCopy FitUnderLimit(const std::vector<std::string>& imagemagick, const CopyRecipe& recipe,
                         const UsualCopy& usual, std::uintmax_t limit,
                         const adapter_os::HeldFolder& folder, const fs::path& source,
                         TemporaryNames& names, adapter_os::PartialCopy& copy) {
  Search search(imagemagick, recipe, limit, folder, source, names);
  SearchFiles files;
  // Where even the floor will hardly fit (its copies take about half the
  // bytes of the usual ones), the copy's image is kept for the steps with
  // fewer pixels: they then never decode the source again.
  files.intermediate = usual.bytes / 2 > limit ? search.NewFile() : fs::path();
  const std::string intermediate = adapter_os::PathText(files.intermediate);
  const bool kept = !intermediate.empty() && IsPlainOutputName(intermediate);

  adapter_os::PartialCopy fitted;
  std::string problem =
      search.IntoNewCopy(FittedCopyArguments(recipe, limit, kept ? intermediate : ""), fitted);
  if (!problem.empty()) return {problem, ""};
  const int quality = QualityOf(fitted.ReadAs());
  const Box full = SizeOf(fitted.ReadAs(), recipe.size);
  if (BytesOf(fitted.ReadAs()) <= limit && quality >= kQualityFloor) {
    copy = std::move(fitted);
    return {"", "quality " + std::to_string(quality)};
  }
  fitted.Remove();

  // Fewer pixels, from the copy's image at quality 100.
  if (!kept) {
    if (files.intermediate.empty()) files.intermediate = search.NewFile();
    if (files.intermediate.empty()) return {"the run's folder takes no new file", ""};
    problem = search.IntoFile(IntermediateArguments(recipe), files.intermediate);
    if (!problem.empty()) return {problem, ""};
  }
  const std::string from = adapter_os::PathText(files.intermediate);
  files.candidate = search.NewFile();
  if (files.candidate.empty()) return {"the run's folder takes no new file", ""};
  const std::vector<Box> steps = FewerPixelSteps(full);
  const std::size_t step = LargestFittingStep(search, steps, from, files.candidate, problem);
  if (!problem.empty()) return {problem, ""};
  if (step >= steps.size()) {
    return {"it does not fit under " + LimitText(limit) + ", even at " +
                std::to_string(kSmallestEdge) + " pixels",
            ""};
  }
  // The best quality that fits at that size, up to the usual copy's; the
  // floor, which fits, where the search finds no better.
  for (const int cap : {usual.quality > 0 ? usual.quality : 100, kQualityFloor}) {
    problem = search.IntoNewCopy(
        StepArguments(from, recipe.filter, steps[step], cap, cap > kQualityFloor ? limit : 0),
        fitted);
    if (!problem.empty()) return {problem, ""};
    if (BytesOf(fitted.ReadAs()) <= limit && QualityOf(fitted.ReadAs()) >= kQualityFloor) {
      copy = std::move(fitted);
      return {"", "fewer pixels"};
    }
    fitted.Remove();
  }
  return {"it does not fit under " + LimitText(limit), ""};
}
