#include "folder_copies.h"

#include <filesystem>

#include "console_text.h"
#include "file_kind.h"
#include "folder_files.h"
#include "folder_plan.h"
#include "folder_progress.h"
#include "folder_workers.h"
#include "os.h"
#include "output_folder.h"
#include "subfolder_images.h"

namespace fs = std::filesystem;

namespace {

// Which of this folder's files get a copy under which name, from their names
// and kinds.
FolderPlan PlanThisFolder(const std::vector<std::string>& listed) {
  std::vector<FileKind> kinds;
  for (const std::string& file : listed) {
    // Opening CON.jpg on Windows would read the console: such names are only named.
    const bool openable = !adapter_os::WindowsNameRules() || WindowsNameProblem(file).empty();
    kinds.push_back(openable ? KindOfFile(adapter_os::NativePath(file)) : FileKind::kUnknown);
  }
  return PlanFolder(listed, kinds, adapter_os::WindowsNameRules());
}

// The progress of `entries` entries on this console, with what is known
// before any copy is made: names changed, and the entries that get none.
void ShowPlanned(FolderProgress& progress, std::size_t entries, const FolderPlan& plan,
                 const std::vector<OtherEntry>& others) {
  progress.on_terminal = adapter_os::CanRedrawLine();
  progress.total = entries;
  for (const std::string& line : plan.renamed) ShowNote(progress, line);
  for (const OtherEntry& other : others) ShowFinished(progress, other.name, false, other.reason);
  for (std::size_t i = 0; i < plan.refused.size(); ++i) {
    ShowFinished(progress, plan.refused[i], false, plan.reasons[i]);
  }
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
  const FolderPlan plan = PlanThisFolder(listed);
  FolderProgress progress;
  ShowPlanned(progress, listed.size() + others.size(), plan, others);
  if (!plan.files.empty()) {
    CopyPlannedFiles(imagemagick, plan, output, request.box, progress);
    if (adapter_os::StopRequested()) {
      ShowStopped(progress, ShownOutputFolder(request.output_folder));
      return 1;  // main ends as stopped
    }
  }
  ShowSummary(progress, ShownOutputFolder(request.output_folder));
  // No images here, but in folders here: where the photos of a camera card are.
  if (plan.files.empty()) {
    std::error_code error;
    const fs::path here = fs::current_path(error);
    const std::string note = SubfoldersNote(
        adapter_os::PathText(here.filename().empty() ? here : here.filename()),
        SubfoldersWithImages(".", output));
    if (!error && !note.empty()) adapter_os::WriteStandardOutput(EscapedForConsole(note) + "\n");
  }
  return progress.without_copy == 0 ? 0 : 1;
}
