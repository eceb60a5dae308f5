// A folder item: every file of the current folder gets its own copy in the
// output folder, the work shared among one worker per core.
#pragma once

#include <string>
#include <vector>

#include "tool_arguments.h"

// Returns 0 when every file got a copy, 1 otherwise.
int CopyFolder(const std::vector<std::string>& imagemagick, const FolderRequest& request);
