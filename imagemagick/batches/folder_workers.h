// A folder's planned files shared among one worker per core, each making
// the copies of its share by few ImageMagick processes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "folder_plan.h"
#include "folder_progress.h"
#include "tool_arguments.h"

// Makes the copies of `plan`'s files in `output`, each shown on `progress`
// as it is settled; returns when all are, or soon after a stop is asked for.
void CopyPlannedFiles(const std::vector<std::string>& imagemagick, const FolderPlan& plan,
                      const std::filesystem::path& output, const Box& box,
                      FolderProgress& progress);
