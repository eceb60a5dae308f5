#include "folder_plan.h"

#include <map>

#include "copy_names.h"
#include "folder_files.h"

FolderPlan PlanFolder(const std::vector<std::string>& files, const std::vector<FileKind>& kinds,
                      bool windows_names) {
  FolderPlan plan;
  std::vector<std::size_t> images;
  std::vector<std::size_t> others;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string reason = windows_names ? WindowsNameProblem(files[i]) : std::string();
    if (reason.empty()) reason = ReasonWithoutTrying(kinds[i]);
    if (!reason.empty()) {
      plan.refused.push_back(files[i]);
      plan.reasons.push_back(reason);
    } else {
      (NamedFirst(kinds[i]) ? images : others).push_back(i);
    }
  }
  images.insert(images.end(), others.begin(), others.end());

  std::vector<std::string> wanted;
  for (const std::size_t i : images) wanted.push_back(FolderCopyName(files[i]));
  const std::vector<std::string> given = DistinctCopyNames(wanted);
  std::map<std::string, std::string> owner;  // plain copy name -> its source
  for (std::size_t k = 0; k < images.size(); ++k) {
    plan.files.push_back(files[images[k]]);
    plan.names.push_back(given[k]);
    plan.kinds.push_back(kinds[images[k]]);
    if (wanted[k] == given[k]) owner.emplace(NameKey(given[k]), files[images[k]]);
  }
  for (std::size_t k = 0; k < images.size(); ++k) {
    if (wanted[k] == given[k]) continue;
    plan.renamed.push_back(plan.files[k] + ": copy named " + given[k] + ", since " + wanted[k] +
                           " is the copy of " + owner[NameKey(wanted[k])]);
  }
  return plan;
}
