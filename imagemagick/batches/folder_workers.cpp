#include "folder_workers.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "copy_batches.h"
#include "file_kind.h"
#include "os.h"
#include "temporary_files.h"

namespace fs = std::filesystem;

namespace {

// Files per ImageMagick process. Each process pays its start and its first
// touch of fresh memory, about what a 2 MP photo costs, so a folder starts
// few: up to eight files a worker, one share each; otherwise a first share of
// three quarters of a worker's even part, then half of what remains per
// worker, so that every worker has work until the last, and the last few
// evenly. At least two, and after the first shares never one left for
// last: shares of one file each would cost a folder of 30 photos a tenth of
// its CPU for no gain in time.
std::size_t BatchSize(std::size_t taken, std::size_t total, std::size_t workers) {
  const std::size_t remaining = total - taken;
  const std::size_t even = (total + workers - 1) / workers;
  const std::size_t first = even <= 8 ? even : (3 * even + 3) / 4;
  if (taken < first * workers) return std::min(remaining, std::max<std::size_t>(first, 2));
  const std::size_t parts = remaining <= 4 * workers ? workers : 2 * workers;
  const std::size_t share = std::max<std::size_t>((remaining + parts - 1) / parts, 2);
  return remaining <= share + 1 ? remaining : share;
}

}  // namespace

std::vector<bool> CopyPlannedFiles(const std::vector<std::string>& imagemagick,
                                   const FolderPlan& plan, const std::vector<std::string>& notes,
                                   const fs::path& output, const Box& box,
                                   FolderProgress& progress) {
  const std::vector<std::string>& files = plan.files;
  const std::vector<std::string>& names = plan.names;
  const std::size_t workers =
      std::min<std::size_t>(std::max(1U, std::thread::hardware_concurrency()), files.size());
  // Files the progress line counted as ImageMagick made them; each is
  // written by its batch's watch and read by the same worker after it.
  std::vector<char> counted_ahead(files.size(), 0);
  // Written by the worker of each file only.
  std::vector<char> made(files.size(), 0);
  std::mutex queue;
  std::size_t next = 0;
  const auto take_batch = [&](std::size_t& first, std::size_t& count) {
    std::lock_guard<std::mutex> hold(queue);
    first = next;
    count = BatchSize(next, files.size(), workers);
    next += count;
    return count > 0 && !adapter_os::StopRequested();
  };
  const auto work = [&](unsigned worker) {
    TemporaryNames temporary_names = NamesForWorker(worker);
    std::size_t first = 0;
    std::size_t count = 0;
    while (take_batch(first, count)) {
      std::vector<CopyJob> jobs;
      for (std::size_t i = first; i < first + count; ++i) {
        jobs.push_back({adapter_os::NativePath(files[i]), output / adapter_os::NativePath(names[i])});
      }
      ShowStarted(progress, files[first]);
      MakeCopies(imagemagick, jobs, box, "", temporary_names,
                 [&](std::size_t job, const CopyOutcome& outcome) {
                   // After a stop only the copies kept are told: the rest got none.
                   if (adapter_os::StopRequested() && !outcome.made) return;
                   const std::string problem =
                       outcome.made ? outcome.problem
                                    : ReasonForKind(plan.kinds[first + job], outcome.problem);
                   if (outcome.made) {
                     made[first + job] = 1;
                     // A name other than the one wanted is told of a copy that is there.
                     if (!notes[first + job].empty()) ShowNote(progress, notes[first + job]);
                     std::error_code source_error;
                     std::error_code copy_error;
                     const std::uintmax_t source = fs::file_size(jobs[job].source, source_error);
                     const std::uintmax_t copy = fs::file_size(jobs[job].target, copy_error);
                     if (!source_error && !copy_error) CountCopyBytes(progress, source, copy);
                   }
                   ShowFinished(progress, files[first + job], outcome.made, problem,
                                counted_ahead[first + job] != 0);
                 },
                 [&](std::size_t job) {
                   // A job that goes round again is counted once.
                   if (counted_ahead[first + job] != 0) return;
                   counted_ahead[first + job] = 1;
                   ShowMade(progress, files[first + job]);
                 });
      if (adapter_os::StopRequested()) return;
    }
  };
  // Partial copies of a run that was killed go; those of a run still going stay.
  RemoveLeftovers(output);
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work, i);
  work(0);
  for (std::thread& thread : threads) thread.join();
  return std::vector<bool>(made.begin(), made.end());
}
