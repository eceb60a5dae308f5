/*
 * Copies every listed file of the current folder into the output folder, with several workers each
 * running ImageMagick over batches of files. CopyFolder checks the output and lists the files. It
 * then gives each file a distinct copy name and reports the renamed ones. Next, workers take
 * batches from a shared index under a mutex and report each outcome to the shared FolderProgress.
 * The result is 0 only when no file was reported without a copy.
 */
#include "folder_copies.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "copy_batches.h"
#include "copy_names.h"
#include "folder_files.h"
#include "folder_progress.h"
#include "make_copy.h"
#include "os.h"
#include "temporary_files.h"

namespace fs = std::filesystem;

namespace {

// Why no copy may be made into `output`; empty when they may.
std::string OutputFolderProblem(const fs::path& output) {
  std::error_code error;
  if (!fs::is_directory(output, error)) return "there is no such folder here";
  if (fs::equivalent(output, ".", error)) return "it is this folder itself, and copies would replace the originals";
  return {};
}

void TellRenamedCopies(FolderProgress& progress, const std::vector<std::string>& files,
                       const std::vector<std::string>& wanted,
                       const std::vector<std::string>& given) {
  // Only copies that kept their wanted name go in here, so a renamed copy's note can say which
  // source owns the plain name. Keys come from NameKey, so names that the platform treats as equal
  // find each other.
  std::map<std::string, std::string> owner;  // plain copy name -> its source
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (wanted[i] == given[i]) owner.emplace(NameKey(given[i], adapter_os::NamesIgnoreCase()), files[i]);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (wanted[i] == given[i]) continue;
    ShowNote(progress, files[i] + ": copy named " + given[i] + ", since " + wanted[i] +
                           " is the copy of " +
                           owner[NameKey(wanted[i], adapter_os::NamesIgnoreCase())]);
  }
}

// Files per ImageMagick process: half of what remains per worker, so that a
// folder starts a handful of processes (each costs its start-up and its first
// touch of fresh memory), yet the shares shrink towards the end and every
// worker has work until the last.
std::size_t BatchSize(std::size_t remaining, std::size_t workers) {
  // This is the ceiling of remaining over twice the workers, at least 1 and never more than
  // remains. With 100 files and 4 workers the batches run 13, 11, 10, and so on. With nothing left
  // it gives 0, which ends take_batch's loop.
  const std::size_t share = (remaining + 2 * workers - 1) / (2 * workers);
  return std::min<std::size_t>(remaining, std::max<std::size_t>(share, 1));
}

}  // namespace

int CopyFolder(const std::vector<std::string>& imagemagick, const FolderRequest& request) {
  const fs::path output = adapter_os::NativePath(request.output_folder);
  const std::string problem = OutputFolderProblem(output);
  if (!problem.empty()) {
    adapter_os::WriteStandardError("No copies made in " + request.output_folder + ": " + problem + ".\n");
    return 1;
  }
  std::string listing_error;
  const std::vector<std::string> files = FolderFiles(".", listing_error);
  if (!listing_error.empty()) {
    adapter_os::WriteStandardError("No copies made: this folder cannot be read (" + listing_error +
                                   ").\n");
    return 1;
  }

  std::vector<std::string> wanted;
  for (const std::string& file : files) wanted.push_back(FolderCopyName(file));
  // names[i] stays the copy name of files[i]. Sources that want the same name, even in different
  // case where the platform ignores case, get different names.
  const std::vector<std::string> names = DistinctCopyNames(wanted, adapter_os::NamesIgnoreCase());

  FolderProgress progress;
  progress.on_terminal = adapter_os::StandardOutputIsTerminal();
  progress.total = files.size();
  TellRenamedCopies(progress, files, wanted, names);

  const std::size_t workers =
      std::min<std::size_t>(std::max(1U, std::thread::hardware_concurrency()), files.size());
  std::mutex queue;
  std::size_t next = 0;
  const auto take_batch = [&](std::size_t& first, std::size_t& count) {
    // Taking and advancing `next` under one lock gives each batch its own range, so no file is
    // copied twice. A stop request ends the taking even while files remain.
    std::lock_guard<std::mutex> hold(queue);
    first = next;
    count = BatchSize(files.size() - next, workers);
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
      // Only the first file of a batch is shown as started; the others appear as they finish.
      ShowStarted(progress, files[first]);
      MakeCopies(imagemagick, jobs, request.box, "", temporary_names,
                 [&](std::size_t job, const CopyOutcome& outcome) {
                   // After a stop, outcomes are no longer counted or shown.
                   if (adapter_os::StopRequested()) return;
                   ShowFinished(progress, files[first + job], outcome.made, outcome.problem);
                 });
      if (adapter_os::StopRequested()) return;
    }
  };
  // Partial copies of a run that was killed go; those of a run still going stay.
  RemoveLeftovers(output);
  std::vector<std::thread> threads;
  // Worker 0 runs on the calling thread, so only workers - 1 threads are started. Each worker's
  // number picks its own temporary names.
  for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work, i);
  work(0);
  for (std::thread& thread : threads) thread.join();

  if (adapter_os::StopRequested()) adapter_os::EndAsStopped();
  ShowSummary(progress, request.output_folder);
  // 1 when any file got no copy.
  return progress.without_copy == 0 ? 0 : 1;
}
