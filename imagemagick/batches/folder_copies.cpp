#include "folder_copies.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "console_text.h"
#include "copy_batches.h"
#include "file_kind.h"
#include "folder_files.h"
#include "folder_plan.h"
#include "folder_progress.h"
#include "make_copy.h"
#include "os.h"
#include "temporary_files.h"

namespace fs = std::filesystem;

namespace {

// True when `folder` is `inner` or a folder above it.
bool IsSameOrAbove(const fs::path& folder, const fs::path& inner) {
  auto at = inner.begin();
  for (const fs::path& part : folder) {
    if (at == inner.end() || *at != part) return false;
    ++at;
  }
  return true;
}

// Why no copy may be made into `output`; empty when they may. Copies there
// could replace the originals (or files beside them) when it is this folder
// or one above it, through a link or otherwise.
std::string OutputFolderProblem(const fs::path& output) {
  std::error_code error;
  if (!fs::is_directory(output, error)) {
    // The folder command could not make it: say what stands in its place.
    if (fs::is_symlink(fs::symlink_status(output, error))) return "it is a link to nothing";
    if (fs::exists(fs::symlink_status(output, error))) return "it is a file, not a folder";
    return "there is no such folder here";
  }
  if (fs::equivalent(output, ".", error)) return "it is this folder itself, and copies would replace the originals";
  const fs::path here = fs::canonical(".", error);
  const fs::path there = error ? fs::path() : fs::canonical(output, error);
  if (!error && IsSameOrAbove(there, here)) {
    return "it is a folder above this one, and copies could replace files there";
  }
  return {};
}

// The output folder as the summary names it: with the name of the folder
// that was dropped ("Holiday/resized"), or the whole path of a drive's or
// card's top folder, which has no name ("E:\resized").
std::string ShownOutputFolder(const std::string& output_folder) {
  std::error_code error;
  const fs::path current = fs::current_path(error);
  if (error) return output_folder;
  const fs::path here = current.filename().empty() ? current : current.filename();
  return adapter_os::PathText(here / adapter_os::NativePath(output_folder));
}

// Files per ImageMagick process: half of what remains per worker, so that a
// folder starts a handful of processes (each costs its start-up and its first
// touch of fresh memory), yet the shares shrink towards the end and every
// worker has work until the last.
std::size_t BatchSize(std::size_t remaining, std::size_t workers) {
  const std::size_t share = (remaining + 2 * workers - 1) / (2 * workers);
  return std::min<std::size_t>(remaining, std::max<std::size_t>(share, 1));
}

}  // namespace

int CopyFolder(const std::vector<std::string>& imagemagick, const FolderRequest& request) {
  const fs::path output = adapter_os::NativePath(request.output_folder);
  const std::string problem = OutputFolderProblem(output);
  if (!problem.empty()) {
    adapter_os::WriteStandardError("No copies made in " + EscapedForConsole(request.output_folder) +
                                   ": " + problem + ".\n");
    return 1;
  }
  std::string listing_error;
  std::vector<OtherEntry> others;
  const std::vector<std::string> listed = FolderFiles(".", listing_error, &others);
  if (!listing_error.empty()) {
    adapter_os::WriteStandardError("No copies made: this folder cannot be read (" +
                                   EscapedForConsole(listing_error) + ").\n");
    return 1;
  }

  std::vector<FileKind> kinds;
  for (const std::string& file : listed) {
    // Opening CON.jpg on Windows would read the console: such names are only named.
    const bool openable = !adapter_os::WindowsNameRules() || WindowsNameProblem(file).empty();
    kinds.push_back(openable ? KindOfFile(adapter_os::NativePath(file)) : FileKind::kUnknown);
  }
  const FolderPlan plan = PlanFolder(listed, kinds, adapter_os::WindowsNameRules());
  const std::vector<std::string>& files = plan.files;
  const std::vector<std::string>& names = plan.names;

  FolderProgress progress;
  progress.on_terminal = adapter_os::CanRedrawLine();
  progress.total = listed.size() + others.size();
  for (const std::string& line : plan.renamed) ShowNote(progress, line);
  for (const OtherEntry& other : others) ShowFinished(progress, other.name, false, other.reason);
  for (std::size_t i = 0; i < plan.refused.size(); ++i) {
    ShowFinished(progress, plan.refused[i], false, plan.reasons[i]);
  }
  if (files.empty()) {
    ShowSummary(progress, ShownOutputFolder(request.output_folder));
    return progress.without_copy == 0 ? 0 : 1;
  }

  const std::size_t workers =
      std::min<std::size_t>(std::max(1U, std::thread::hardware_concurrency()), files.size());
  // Files the progress line counted as ImageMagick made them; each is
  // written by its batch's watch and read by the same worker after it.
  std::vector<char> counted_ahead(files.size(), 0);
  std::mutex queue;
  std::size_t next = 0;
  const auto take_batch = [&](std::size_t& first, std::size_t& count) {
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
      ShowStarted(progress, files[first]);
      MakeCopies(imagemagick, jobs, request.box, "", temporary_names,
                 [&](std::size_t job, const CopyOutcome& outcome) {
                   if (adapter_os::StopRequested()) return;
                   const std::string problem =
                       outcome.made ? outcome.problem
                                    : ReasonForKind(plan.kinds[first + job], outcome.problem);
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

  if (adapter_os::StopRequested()) adapter_os::EndAsStopped();
  ShowSummary(progress, ShownOutputFolder(request.output_folder));
  return progress.without_copy == 0 ? 0 : 1;
}
