#include "folder_workers.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "batch_shares.h"
#include "copy_batches.h"
#include "file_kind.h"
#include "folder_links.h"
#include "os.h"
#include "temporary_files.h"

namespace fs = std::filesystem;

namespace {

// How many files each worker holds open at once: all of them together stay
// well within the 1024 open files that a process may have by default, with
// room for ImageMagick's pipes and the adapter's own files.
std::size_t FilesHeldAtOnce(std::size_t workers) {
  return std::clamp<std::size_t>(512 / std::max<std::size_t>(workers, 1), 4, 256);
}

}  // namespace

std::vector<bool> CopyPlannedFiles(const std::vector<std::string>& imagemagick,
                                   const FolderPlan& plan, const std::vector<std::string>& notes,
                                   const adapter_os::HeldFolder& output, const Box& box,
                                   const SharingOptions& sharing, FolderProgress& progress) {
  // Reached through the folder held, whatever takes its name meanwhile.
  const fs::path reached = output.Reach();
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
  // The folder's files are checked against the folder as it is, every link followed.
  std::error_code unresolved;
  const fs::path folder = adapter_os::ResolvedFolder(".", unresolved);
  const std::size_t held_at_once = FilesHeldAtOnce(workers);
  const auto work = [&](unsigned worker) {
    TemporaryNames temporary_names = NamesForWorker(worker);
    std::size_t first = 0;
    std::size_t count = 0;
    while (take_batch(first, count)) {
      ShowStarted(progress, files[first]);
      for (std::size_t piece = first; piece < first + count && !adapter_os::StopRequested();
           piece += held_at_once) {
        const std::size_t end = std::min(first + count, piece + held_at_once);
        // Each file is read through what was checked until its copy is settled.
        adapter_os::HeldFiles held(folder);
        std::vector<CopyJob> jobs;
        std::vector<std::size_t> file_of;  // job -> index into files
        for (std::size_t i = piece; i < end; ++i) {
          std::string problem;
          const fs::path source = held.Hold(files[i], problem);
          if (source.empty()) {
            ShowFinished(progress, files[i], false, problem);
            continue;
          }
          jobs.push_back({source, reached / adapter_os::NativePath(names[i])});
          file_of.push_back(i);
        }
        MakeCopies(imagemagick, jobs, output, box, "", sharing, temporary_names,
                   [&](std::size_t job, const CopyOutcome& outcome) {
                     const std::size_t file = file_of[job];
                     // After a stop only the copies kept are told: the rest got none.
                     if (adapter_os::StopRequested() && !outcome.made) return;
                     const std::string problem =
                         outcome.made ? outcome.problem
                         : held.Replaced(files[file])
                             ? kReplacedReason
                             : ReasonForKind(plan.kinds[file], outcome.problem);
                     if (outcome.made) {
                       made[file] = 1;
                       // A name other than the one wanted is told of a copy that is there.
                       if (!notes[file].empty()) ShowNote(progress, notes[file]);
                       std::error_code source_error;
                       std::error_code copy_error;
                       const std::uintmax_t source = fs::file_size(jobs[job].source, source_error);
                       const std::uintmax_t copy = fs::file_size(jobs[job].target, copy_error);
                       if (!source_error && !copy_error) CountCopyBytes(progress, source, copy);
                     }
                     ShowFinished(progress, files[file], outcome.made, problem,
                                  counted_ahead[file] != 0);
                   },
                   [&](std::size_t job) {
                     const std::size_t file = file_of[job];
                     // A job that goes round again is counted once.
                     if (counted_ahead[file] != 0) return;
                     counted_ahead[file] = 1;
                     ShowMade(progress, files[file]);
                   });
      }
      if (adapter_os::StopRequested()) return;
    }
  };
  // Partial copies of a run that was killed go; those of a run still going stay.
  RemoveLeftovers(reached);
  std::vector<std::thread> threads;
  for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work, i);
  work(0);
  for (std::thread& thread : threads) thread.join();
  return std::vector<bool>(made.begin(), made.end());
}
