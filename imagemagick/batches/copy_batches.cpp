#include "copy_batches.h"

#include <algorithm>

#include "batch_decisions.h"
#include "batch_files.h"
#include "batch_fitting.h"
#include "batch_messages.h"
#include "copy_arguments.h"
#include "copy_watch.h"
#include "fit_copy.h"
#include "size_steps.h"
#include "os.h"
#include "time_limit.h"

namespace fs = std::filesystem;

namespace {

// What one batch run settled: copies put in place, and the jobs to be made
// alone or by another batch (indexes into the jobs).
struct BatchResult {
  std::vector<std::size_t> made;
  std::vector<std::size_t> alone;
  std::vector<std::size_t> again;
  std::vector<std::size_t> slow;  // took all their time: no copy
  // Whole and their own, but over the size limit: to be made anew to fit.
  std::vector<std::pair<std::size_t, UsualCopy>> over_limit;
};

// What the run said of each copy: in its records, its messages and the
// files it wrote.
BatchRunReport ReportOfRun(const adapter_os::ToolRun& run, const std::vector<CopyRecipe>& recipes,
                           const BatchFiles& files) {
  BatchRunReport report;
  report.status = run.status;
  const std::vector<bool> faulted = FaultsNamed(run.errors, recipes, report.unattributed);
  for (std::size_t i = 0; i < recipes.size(); ++i) {
    BatchCopyReport copy;
    const std::string record = ReadAll(files.records[i]);
    copy.reached = !record.empty();
    copy.recorded = record == BatchRecord(i, recipes[i].source);
    // A copy without its record is not looked at: it is not trusted anyway.
    copy.whole = copy.recorded && IsWholeJpeg(files.copies[i].ReadAs());
    copy.faulted = faulted[i];
    report.copies.push_back(copy);
  }
  report.stopped = adapter_os::StopRequested();
  report.timed_out = run.timed_out && !report.stopped;
  return report;
}

// Whether `fitted` holds a whole copy under `limit` at a quality no lower
// than the floor (made by the batch, so vouched for with the usual copy).
bool FitsWell(const adapter_os::PartialCopy& fitted, std::uintmax_t limit) {
  if (!fitted.IsOpen()) return false;
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(fitted.ReadAs(), error);
  return !error && bytes > 0 && bytes <= limit && IsWholeJpeg(fitted.ReadAs()) &&
         QualityOf(fitted.ReadAs()) >= kQualityFloor;
}

// One ImageMagick process for `batch` (indexes into `jobs`).
BatchResult RunBatch(const std::vector<std::string>& imagemagick, const std::vector<CopyJob>& jobs,
                     const std::vector<CopyRecipe>& all_recipes,
                     const std::vector<std::size_t>& batch, const adapter_os::HeldFolder& folder,
                     std::uintmax_t size_limit, TemporaryNames& names,
                     const std::function<void(std::size_t)>& read) {
  BatchResult result;
  BatchFiles files;
  // Where the folder's name leads elsewhere now, each goes alone to be told so.
  if (!folder.StillNamed() || !CreateBatchFiles(jobs, batch, all_recipes, folder, names, files)) {
    result.alone = batch;
    return result;
  }
  std::vector<CopyRecipe> recipes;
  for (const std::size_t job : batch) recipes.push_back(all_recipes[job]);

  adapter_os::ToolRun run;
  {
    // Progress as ImageMagick goes: each copy is counted once it is known
    // whole and of its own source, which a stop keeps.
    std::function<void(std::size_t)> written;
    if (read) written = [&read, &batch](std::size_t i) { read(batch[i]); };
    const CopyWatch watch(
        batch.size(),
        [&files, &recipes](std::size_t i) { return CopyVouchedFor(files, i, recipes[i].source); },
        written);
    // Each source has its own time: the run may take it once more for each
    // copy made, so that one slow file is found out as soon as it alone
    // has had its time.
    const int seconds = SecondsPerSource();
    std::vector<const adapter_os::PartialCopy*> copies;
    for (const adapter_os::PartialCopy& copy : files.copies) copies.push_back(&copy);
    for (const adapter_os::PartialCopy& copy : files.fitted) {
      if (copy.IsOpen()) copies.push_back(&copy);
    }
    run = adapter_os::RunWithOutputFile(
        ImageMagickRun(imagemagick,
                       BatchArguments(recipes, files.outputs, files.record_names,
                                      files.fitted_outputs),
                       recipes.size()),
        files.printed, adapter_os::TimeLimit{seconds, &watch.Made()}, copies);
  }
  RemoveFiles({files.printed});
  const BatchRunReport report = ReportOfRun(run, recipes, files);
  RemoveFiles(files.records);

  const std::vector<bool> keep = CopiesToKeep(report);
  std::vector<bool> placed(batch.size(), false);
  std::vector<UsualCopy> over(batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    std::error_code error;
    const std::uintmax_t bytes =
        keep[i] && size_limit > 0 ? fs::file_size(files.copies[i].ReadAs(), error) : 0;
    if (bytes > size_limit && FitsWell(files.fitted[i], size_limit)) {
      // Fitted by the same run, from the same image.
      placed[i] =
          files.fitted[i].PutInPlace(adapter_os::PathText(jobs[batch[i]].target.filename())).empty();
    } else if (bytes > size_limit) {
      // Settled as made: it is made anew, to fit, by itself.
      over[i] = UsualCopy{bytes, QualityOf(files.copies[i].ReadAs())};
      placed[i] = true;
    } else if (keep[i]) {
      placed[i] =
          files.copies[i].PutInPlace(adapter_os::PathText(jobs[batch[i]].target.filename())).empty();
    }
    files.copies[i].Remove();  // when it is still partial
    files.fitted[i].Remove();
  }
  const BatchDecisions decisions = DecideBatch(report, placed);
  for (const std::size_t i : decisions.made) {
    if (over[i].bytes > 0) {
      result.over_limit.emplace_back(batch[i], over[i]);
    } else {
      result.made.push_back(batch[i]);
    }
  }
  for (const std::size_t i : decisions.alone) result.alone.push_back(batch[i]);
  for (const std::size_t i : decisions.again) result.again.push_back(batch[i]);
  for (const std::size_t i : decisions.slow) result.slow.push_back(batch[i]);
  return result;
}

}  // namespace

void MakeCopies(const std::vector<std::string>& imagemagick, const std::vector<CopyJob>& jobs,
                const adapter_os::HeldFolder& folder, const Box& box, const std::string& filter,
                const SharingOptions& sharing, TemporaryNames& names,
                const std::function<void(std::size_t, const CopyOutcome&)>& finished,
                const std::function<void(std::size_t)>& read) {
  std::vector<CopyRecipe> recipes;
  std::vector<std::size_t> batch;
  std::vector<std::size_t> alone;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    recipes.push_back(RecipeFor(fs::absolute(jobs[i].source), box, filter, sharing.strip));
    // Where the copy will likely be over the limit, the batch fits it too:
    // from the image in hand, without decoding the source again.
    if (sharing.size_limit > 0 && LikelyOverLimit(jobs[i].source, recipes[i], sharing.size_limit)) {
      recipes[i].fit_limit = sharing.size_limit;
    }
    // Sources with a trouble found beforehand are left to a single run,
    // which names it without starting ImageMagick.
    std::error_code error;
    const bool batchable = ProblemBeforeImageMagick(jobs[i].source, recipes[i]).empty() &&
                           fs::file_size(jobs[i].source, error) > 0 &&
                           HoldsNoRecordMarks(recipes[i].source);
    (batchable ? batch : alone).push_back(i);
  }
  const auto make_alone = [&](std::size_t job, const UsualCopy& over_limit = {}) {
    if (adapter_os::StopRequested()) return;
    finished(job, MakeCopy(imagemagick, jobs[job].source, jobs[job].target, folder, box, filter,
                           sharing, names, over_limit));
  };
  // Two runs in a row that made nothing: ImageMagick does not take batches
  // here, and each source goes alone rather than round again and again.
  int fruitless = 0;
  const std::size_t most_copies = adapter_os::MostCopiesPerRun();
  while (batch.size() > 1 && fruitless < 2 && !adapter_os::StopRequested()) {
    const std::size_t fitting = std::min(
        most_copies, FittingCount(imagemagick, jobs, recipes, batch, adapter_os::LongestCommandLine()));
    const std::vector<std::size_t> now(batch.begin(), batch.begin() + fitting);
    std::vector<std::size_t> later(batch.begin() + fitting, batch.end());
    if (now.size() == 1) {
      make_alone(now.front());
    } else {
      BatchResult result =
          RunBatch(imagemagick, jobs, recipes, now, folder, sharing.size_limit, names, read);
      fruitless = result.made.empty() && result.slow.empty() ? fruitless + 1 : 0;
      for (const std::size_t job : result.made) finished(job, CopyOutcome{true, ""});
      for (const std::size_t job : result.slow) {
        finished(job, CopyOutcome{false, TookTooLong(SecondsPerSource())});
      }
      for (const std::size_t job : result.alone) make_alone(job);
      for (const auto& [job, usual] : result.over_limit) make_alone(job, usual);
      later.insert(later.begin(), result.again.begin(), result.again.end());
    }
    batch = later;
  }
  for (const std::size_t job : batch) make_alone(job);
  for (const std::size_t job : alone) make_alone(job);
}
