#include "copy_batches.h"

#include <fstream>
#include <iterator>

#include "batch_fitting.h"
#include "batch_messages.h"
#include "copy_arguments.h"
#include "copy_watch.h"
#include "os.h"

namespace fs = std::filesystem;

namespace {

// What one batch run settled: copies put in place, and the jobs to be made
// alone or by another batch.
struct BatchResult {
  std::vector<std::size_t> made;
  std::vector<std::size_t> alone;
  std::vector<std::size_t> again;
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void RemoveFiles(const std::vector<fs::path>& files) {
  std::error_code ignored;
  for (const fs::path& file : files) fs::remove(file, ignored);
}

// One ImageMagick process for `batch` (indexes into `jobs`).
BatchResult RunBatch(const std::vector<std::string>& imagemagick, const std::vector<CopyJob>& jobs,
                     const std::vector<CopyRecipe>& all_recipes,
                     const std::vector<std::size_t>& batch, TemporaryNames& names,
                     const std::function<void(std::size_t)>& read) {
  BatchResult result;
  std::vector<CopyRecipe> recipes;
  std::vector<fs::path> temporaries;
  std::vector<std::string> outputs;
  std::string why;
  const fs::path records = NewTemporaryFile(names, FolderOf(jobs[batch.front()].target), ".txt", why);
  if (records.empty()) {
    result.alone = batch;
    return result;
  }
  for (const std::size_t job : batch) {
    const fs::path temporary = NewTemporaryFile(names, FolderOf(jobs[job].target), ".jpg", why);
    if (temporary.empty()) break;
    temporaries.push_back(temporary);
    outputs.push_back(adapter_os::PathText(temporary));
    recipes.push_back(all_recipes[job]);
  }
  bool plain = temporaries.size() == batch.size();
  for (std::size_t i = 0; plain && i < outputs.size(); ++i) plain = IsPlainOutputName(outputs[i]);
  if (!plain) {
    RemoveFiles(temporaries);
    RemoveFiles({records});
    result.alone = batch;
    return result;
  }

  adapter_os::ToolRun run;
  {
    // Progress as ImageMagick goes: each copy is written once its image is made.
    std::function<void(std::size_t)> written;
    if (read) written = [&read, &batch](std::size_t i) { read(batch[i]); };
    const CopyWatch watch(temporaries, written);
    run = adapter_os::RunWithOutputFile(ImageMagickRun(imagemagick, BatchArguments(recipes, outputs)),
                                        records);
  }
  const std::string printed = ReadAll(records);
  RemoveFiles({records});
  bool unattributed = false;
  const std::vector<bool> faulted = FaultsNamed(run.errors, recipes, unattributed);

  std::vector<bool> confirmed(batch.size(), false);
  bool any_unconfirmed = false;
  bool any_faulted = false;
  for (std::size_t i = 0; i < batch.size(); ++i) {
    confirmed[i] = printed.find(BatchRecord(i, recipes[i].source)) != std::string::npos &&
                   IsWholeJpeg(temporaries[i]);
    any_unconfirmed = any_unconfirmed || !confirmed[i];
    any_faulted = any_faulted || faulted[i];
  }
  // A failed run that names no one: no copy of it is trusted.
  const bool trust = !unattributed && !adapter_os::StopRequested() &&
                     (run.status == 0 || any_unconfirmed || any_faulted);
  std::size_t last_made = 0;
  std::vector<std::size_t> unconfirmed;  // positions in `batch`
  for (std::size_t i = 0; i < batch.size(); ++i) {
    std::error_code error;
    if (trust && confirmed[i] && !faulted[i]) {
      fs::rename(temporaries[i], jobs[batch[i]].target, error);
      if (!error) {
        result.made.push_back(batch[i]);
        last_made = i + 1;
        continue;
      }
    }
    fs::remove(temporaries[i], error);
    if (confirmed[i] || faulted[i] || !trust) {
      result.alone.push_back(batch[i]);
    } else {
      unconfirmed.push_back(i);
    }
  }
  // Sources without their copy before the last copy made failed on their
  // own (ImageMagick 6 goes on aright after them). Of those after it, the
  // first failed; ImageMagick may have stopped there (version 7 does) or gone
  // astray, so the rest go round again.
  bool first_after = true;
  for (const std::size_t i : unconfirmed) {
    const bool again = i >= last_made && !first_after;
    if (i >= last_made) first_after = false;
    (again ? result.again : result.alone).push_back(batch[i]);
  }
  return result;
}

}  // namespace

void MakeCopies(const std::vector<std::string>& imagemagick, const std::vector<CopyJob>& jobs,
                const Box& box, const std::string& filter, TemporaryNames& names,
                const std::function<void(std::size_t, const CopyOutcome&)>& finished,
                const std::function<void(std::size_t)>& read) {
  std::vector<CopyRecipe> recipes;
  std::vector<std::size_t> batch;
  std::vector<std::size_t> alone;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    recipes.push_back(RecipeFor(fs::absolute(jobs[i].source), box, filter));
    // Sources with a trouble found beforehand are left to a single run,
    // which names it without starting ImageMagick.
    std::error_code error;
    const bool batchable = ProblemBeforeImageMagick(jobs[i].source, recipes[i]).empty() &&
                           fs::file_size(jobs[i].source, error) > 0 &&
                           CannotForgeRecords(recipes[i].source);
    (batchable ? batch : alone).push_back(i);
  }
  const auto make_alone = [&](std::size_t job) {
    if (adapter_os::StopRequested()) return;
    finished(job, MakeCopy(imagemagick, jobs[job].source, jobs[job].target, box, filter, names));
  };
  // Two runs in a row that made nothing: ImageMagick does not take batches
  // here, and each source goes alone rather than round again and again.
  int fruitless = 0;
  while (batch.size() > 1 && fruitless < 2 && !adapter_os::StopRequested()) {
    const std::size_t fitting =
        FittingCount(imagemagick, jobs, recipes, batch, adapter_os::LongestCommandLine());
    const std::vector<std::size_t> now(batch.begin(), batch.begin() + fitting);
    std::vector<std::size_t> later(batch.begin() + fitting, batch.end());
    if (now.size() == 1) {
      make_alone(now.front());
    } else {
      BatchResult result = RunBatch(imagemagick, jobs, recipes, now, names, read);
      fruitless = result.made.empty() ? fruitless + 1 : 0;
      for (const std::size_t job : result.made) finished(job, CopyOutcome{true, ""});
      for (const std::size_t job : result.alone) make_alone(job);
      later.insert(later.begin(), result.again.begin(), result.again.end());
    }
    batch = later;
  }
  for (const std::size_t job : batch) make_alone(job);
  for (const std::size_t job : alone) make_alone(job);
}
