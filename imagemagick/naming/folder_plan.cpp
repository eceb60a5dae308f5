/*
 * Splits a folder's files into those refused before any copy is tried, each with its reason, and
 * those that get a copy, in the order names are handed out: kinds for which TakesCopyNameFirst
 * holds come first, then the rest, each keeping the listing's order.
 */
#include "folder_plan.h"

#include "copy_names.h"
#include "folder_files.h"

FolderPlan PlanFolder(const std::vector<std::string>& files, const std::vector<FileKind>& kinds,
                      bool windows_names) {
  FolderPlan plan;
  std::vector<std::size_t> images;
  std::vector<std::size_t> others;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The name is checked before the kind, so a file with both problems is refused for its name.
    std::string reason = windows_names ? WindowsNameProblem(files[i]) : std::string();
    if (reason.empty()) reason = ReasonWithoutTrying(kinds[i]);
    if (!reason.empty()) {
      plan.refused.push_back(files[i]);
      plan.reasons.push_back(reason);
    } else {
      (TakesCopyNameFirst(kinds[i]) ? images : others).push_back(i);
    }
  }
  images.insert(images.end(), others.begin(), others.end());

  for (const std::size_t i : images) {
    plan.files.push_back(files[i]);
    plan.names.push_back(FolderCopyName(files[i]));
    plan.kinds.push_back(kinds[i]);
  }
  return plan;
}
