// What the desktop is told when a run started from it made every copy.
#pragma once

#include <string>
#include <vector>

// Where one item's copies are: a file item's copy, or a folder item's output
// folder, as a path (absolute where the item was).
struct CopyPlace {
  std::string path;
  bool folder_of_copies = false;
};

struct FinishedNotice {
  std::string summary;
  std::string body;  // a line per item: what was made, and in which folder
};

// "photo_800.jpg in /home/ann/Pictures", "Holiday/resized in /home/ann/Pictures".
FinishedNotice NoticeOfCopies(const std::vector<CopyPlace>& places);
