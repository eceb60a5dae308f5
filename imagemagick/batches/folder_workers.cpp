#include "folder_workers.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "batch_shares.h"
#include "copy_batches.h"
#include "file_kind.h"
#include "os.h"
#include "temporary_files.h"

namespace fs = std::filesystem;

std::vector<bool> CopyPlannedFiles(const std::vector<std::string>& imagemagick,
                                   const FolderPlan& plan, const std::vector<std::string>& notes,
                                   const adapter_os::HeldFolder& output, const Box& box,
                                   FolderProgress& progress) {
  // Reached through the folder held, whatever takes its name meanwhile.
  const fs::path folder = output.Reach();
  const std::vector<std::string>& files = plan.files;
  const std::vector<std::string>& names = plan.names;
  const std::size_t workers =
      std::min<std::size_t>(adapter_os::CoresForUse(), files.size());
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
    count = ShareSize(next, files.size(), workers);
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
        jobs.push_back({adapter_os::NativePath(files[i]), folder / adapter_os::NativePath(names[i])});
      }
      ShowStarted(progress, files[first]);
      MakeCopies(imagemagick, jobs, output, box, "", temporary_names,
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
  RemoveLeftovers(folder);
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work, i);
  work(0);
  for (std::thread& thread : threads) thread.join();
  return std::vector<bool>(made.begin(), made.end());
}
