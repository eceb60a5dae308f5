// Batch mode: every dropped item in turn, a file or a folder.
#pragma once

#include <string>
#include <vector>

#include "finished_notice.h"
#include "preferences.h"

// Announces each item, tells folders from files by entering them, and runs
// the resize commands for it. Returns the program's exit status: 1 when
// ImageMagick is missing (then nothing runs), a folder could not be entered,
// or a tool reported that some file got no copy; else 0. `places`, when
// given, hears where each item's copies went.
int ResizeDroppedItems(const std::vector<std::string>& items, const std::string& install_dir,
                       const Preferences& preferences, const std::string& bounding_box,
                       std::vector<CopyPlace>* places = nullptr);
