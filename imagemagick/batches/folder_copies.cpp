#include "folder_copies.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "console_text.h"
#include "copy_mark.h"
#include "copy_names.h"
#include "copy_rounds.h"
#include "file_kind.h"
#include "folder_files.h"
#include "folder_plan.h"
#include "folder_progress.h"
#include "folder_workers.h"
#include "gps_notes.h"
#include "held_reading.h"
#include "kept_file.h"
#include "os.h"
#include "output_folder.h"
#include "size_steps.h"
#include "subfolder_images.h"

namespace fs = std::filesystem;

namespace {

// Whether the file read as `path` is a copy that Pixshrink made before
// (beside its photo, or in a folder of copies dropped again): its mark says
// so from the header.
bool IsEarlierCopy(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return in && HoldsCopyMark(in);
}

// Which of this folder's files get a copy under which name, from their names
// and kinds; the copies made before get none and go to `earlier_copies`.
FolderPlan PlanThisFolder(const std::vector<std::string>& listed,
                          std::vector<std::string>& earlier_copies) {
  std::vector<std::string> files;
  std::vector<FileKind> kinds;
  std::error_code unresolved;
  ReadEachHeld(
      adapter_os::ResolvedFolder(".", unresolved), listed,
      [](const std::string& file) {
        // Opening CON.jpg on Windows would read the console: such names are only named.
        // After a stop no file is read: the plan is not used.
        return (!adapter_os::WindowsNameRulesApply() || WindowsNameProblem(file).empty()) &&
               !adapter_os::StopRequested();
      },
      [&](const std::string& file, const fs::path& path) {
        const FileKind kind = path.empty() ? FileKind::kUnknown : KindOfFile(path);
        if (kind == FileKind::kImage && IsEarlierCopy(path)) {
          earlier_copies.push_back(file);
          return;
        }
        files.push_back(file);
        kinds.push_back(kind);
      });
  return PlanFolder(files, kinds, adapter_os::WindowsNameRulesApply());
}

// The progress of `entries` entries on this console, with what is known
// before any copy is made: names changed, and the entries that get none.
void ShowPlanned(FolderProgress& progress, std::size_t entries, const FolderPlan& plan,
                 const std::vector<OtherEntry>& others,
                 const std::vector<std::string>& earlier_copies) {
  progress.on_terminal = adapter_os::CanRedrawLine();
  // Earlier copies are neither copied nor missing a copy: not counted.
  progress.total = entries - earlier_copies.size();
  for (const std::string& copy : earlier_copies) {
    ShowNote(progress, copy + ": a copy made by Pixshrink, not copied again");
  }
  for (const OtherEntry& other : others) ShowFinished(progress, other.name, false, other.reason);
  for (std::size_t i = 0; i < plan.refused.size(); ++i) {
    ShowFinished(progress, plan.refused[i], false, plan.reasons[i]);
  }
}

// The copies of `plan` round by round (see copy_rounds.h), so that a name is
// given only to a copy that is made, and one left free by a file that got
// no copy goes to the next file that wants it. `shown` names the output
// folder in the reasons of names that cannot be used there. Returns the
// names of the copies made.
std::vector<std::string> CopyInRounds(const std::vector<std::string>& imagemagick, const FolderPlan& plan,
                  const adapter_os::HeldFolder& output, const std::string& shown,
                  const Box& box, const SharingOptions& sharing, FolderProgress& progress) {
  std::map<std::string, NameCheck> checked;  // NameKey -> what is there, looked at once
  const fs::path folder = output.Reach();
  const auto check = [&checked, &folder, &shown](const std::string& name) {
    // A stop ends any search for a name at once.
    if (adapter_os::StopRequested()) return NameCheck{NameUse::kUnusable, "stopped"};
    const auto known = checked.emplace(NameKey(name), NameCheck{});
    if (known.second) known.first->second = CheckCopyName(folder / adapter_os::NativePath(name), shown);
    return known.first->second;
  };
  std::map<std::string, std::string> made;
  std::vector<std::string> copies;
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < plan.files.size(); ++i) pending.push_back(i);
  while (!pending.empty() && !adapter_os::StopRequested()) {
    const NamingRound round = NextNamingRound(plan.files, plan.names, pending, made, check);
    if (adapter_os::StopRequested()) break;
    for (std::size_t k = 0; k < round.refused.size(); ++k) {
      ShowFinished(progress, plan.files[round.refused[k]], false, round.reasons[k]);
    }
    FolderPlan now;
    for (std::size_t k = 0; k < round.now.size(); ++k) {
      now.files.push_back(plan.files[round.now[k]]);
      now.names.push_back(round.names[k]);
      now.kinds.push_back(plan.kinds[round.now[k]]);
    }
    const std::vector<bool> copied =
        now.files.empty() ? std::vector<bool>()
                          : CopyPlannedFiles(imagemagick, now, round.notes, output, box, sharing,
                                             progress);
    for (std::size_t k = 0; k < copied.size(); ++k) {
      if (copied[k]) made.emplace(NameKey(now.names[k]), now.files[k]);
      if (copied[k]) copies.push_back(now.names[k]);
    }
    pending = round.later;
  }
  return copies;
}

}  // namespace

int CopyFolder(const std::vector<std::string>& imagemagick, const FolderRequest& request) {
  adapter_os::HeldFolder output;
  const std::string problem =
      OutputFolderProblem(adapter_os::NativePath(request.output_folder), output);
  if (!problem.empty()) {
    adapter_os::WriteStandardError("No copies made in " + EscapedForConsole(request.output_folder) +
                                   ": " + EscapedForConsole(problem) + ".\n");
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
  std::vector<std::string> earlier_copies;
  const FolderPlan plan = PlanThisFolder(listed, earlier_copies);
  FolderProgress progress;
  if (adapter_os::StopRequested()) {
    ShowStopped(progress, ShownOutputFolder(request.output_folder));
    return 1;  // main ends as stopped
  }
  ShowPlanned(progress, listed.size() + others.size(), plan, others, earlier_copies);
  if (!plan.files.empty()) {
    const std::vector<std::string> copies = CopyInRounds(
        imagemagick, plan, output, request.output_folder, request.box, request.sharing, progress);
    if (!request.sharing.strip) {
      std::vector<fs::path> made;
      for (const std::string& name : copies) made.push_back(output.Reach() / adapter_os::NativePath(name));
      NoteGpsCopies(made);
    }
  }
  // Where the copies are: the folder held, wherever its name leads now.
  const std::string shown = ShownOutputFolder(request.output_folder);
  const std::string where = output.StillNamed() ? shown : MovedOutputFolder(shown, output);
  if (!plan.files.empty() && adapter_os::StopRequested()) {
    ShowStopped(progress, where);
    return 1;  // main ends as stopped
  }
  ShowSummary(progress, where,
              request.sharing.size_limit > 0 ? LimitText(request.sharing.size_limit) : "");
  // No images here, but in folders here: where the photos of a camera card are.
  if (plan.files.empty()) {
    std::error_code error;
    const fs::path here = fs::current_path(error);
    const std::string note = SubfoldersNote(
        adapter_os::PathText(here.filename().empty() ? here : here.filename()),
        SubfoldersWithImages(".", output.Reach()));
    if (!error && !note.empty()) adapter_os::WriteStandardOutput(EscapedForConsole(note) + "\n");
  }
  return progress.without_copy == 0 ? 0 : 1;
}
