// Batch mode: every dropped item in turn, a file or a folder.
#pragma once

#include <string>
#include <vector>

#include "finished_notice.h"
#include "preferences.h"
#include "run_options.h"

// What a run tells its caller besides its status.
struct BatchReport {
  std::vector<CopyPlace> places;  // where each item's copies went
  std::string closing_notice;     // the run's last line when it says more ("" else)
};

// Announces each item, tells folders from files by entering them, and runs
// the resize commands for it. Returns the program's exit status: 1 when
// ImageMagick is missing (then nothing runs), a folder could not be entered,
// or a tool reported that some file got no copy; else 0. `report`, when
// given, hears where each item's copies went and the closing notice. `options` add to every
// command (CopyOptionWords); the box of the run is in `preferences` and
// `bounding_box`. The run's last line says when copies show where they
// were taken.
int ResizeDroppedItems(const std::vector<std::string>& items, const std::string& install_dir,
                       const Preferences& preferences, const std::string& bounding_box,
                       const CopyOptions& options = CopyOptions(),
                       BatchReport* report = nullptr);
