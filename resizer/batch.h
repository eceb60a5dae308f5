// Batch mode: every dropped item in turn, a file or a folder.
#pragma once

#include <string>
#include <vector>

#include "preferences.h"

// Announces each item, tells folders from files by entering them, and runs
// the resize commands for it. Always returns 0, the program's exit status.
int ResizeDroppedItems(const std::vector<std::string>& items, const std::string& install_dir,
                       const Preferences& preferences, const std::string& bounding_box);
