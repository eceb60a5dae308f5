#include "folder_copies.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "copy_names.h"
#include "folder_files.h"
#include "folder_progress.h"
#include "make_copy.h"
#include "os.h"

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

}  // namespace

int CopyFolder(const std::vector<std::string>& imagemagick, const FolderRequest& request) {
  const fs::path output = adapter_os::NativePath(request.output_folder);
  const std::string problem = OutputFolderProblem(output);
  if (!problem.empty()) {
    std::fprintf(stderr, "No copies made in %s: %s.\n", request.output_folder.c_str(),
                 problem.c_str());
    return 1;
  }
  std::string listing_error;
  const std::vector<std::string> files = FolderFiles(".", listing_error);
  if (!listing_error.empty()) {
    std::fprintf(stderr, "No copies made: this folder cannot be read (%s).\n",
                 listing_error.c_str());
    return 1;
  }

  std::vector<std::string> wanted;
  for (const std::string& file : files) wanted.push_back(FolderCopyName(file));
  const std::vector<std::string> names = DistinctCopyNames(wanted, adapter_os::NamesIgnoreCase());

  FolderProgress progress;
  progress.on_terminal = adapter_os::StandardOutputIsTerminal();
  progress.total = files.size();
  TellRenamedCopies(progress, files, wanted, names);

  std::atomic<std::size_t> next{0};
  const auto work = [&]() {
    for (std::size_t i = next++; i < files.size() && !adapter_os::StopRequested(); i = next++) {
      ShowStarted(progress, files[i]);
      const CopyOutcome outcome =
          MakeCopy(imagemagick, adapter_os::NativePath(files[i]),
                   output / adapter_os::NativePath(names[i]), request.box, "");
      if (!adapter_os::StopRequested()) ShowFinished(progress, files[i], outcome.made, outcome.problem);
    }
  };
  const std::size_t workers =
      std::min<std::size_t>(std::max(1U, std::thread::hardware_concurrency()), files.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();

  if (adapter_os::StopRequested()) adapter_os::EndAsStopped();
  ShowSummary(progress, request.output_folder);
  return progress.without_copy == 0 ? 0 : 1;
}
