// A folder's planned files shared among one worker per core, each making
// the copies of its share by few ImageMagick processes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "folder_plan.h"
#include "folder_progress.h"
#include "os.h"
#include "tool_arguments.h"

// Makes the copies of `plan`'s files in `output` under `plan.names`, each
// shown on `progress` as it is settled, after its line of `notes` when its
// copy was made and the line is not empty; returns when all are settled, or
// soon after a stop is asked for, which files got their copy.
std::vector<bool> CopyPlannedFiles(const std::vector<std::string>& imagemagick,
                                   const FolderPlan& plan, const std::vector<std::string>& notes,
                                   const adapter_os::HeldFolder& output, const Box& box,
                                   const SharingOptions& sharing, FolderProgress& progress);
