// The paths of batch mode as the run compares them, the user reads them and
// the desktop is told of them.
#pragma once

#include <string>
#include <vector>

// Whether `path` is one of the dropped `items`, however it is spelt: names
// alone miss a dropped file reached another way (through a link to its
// folder, or in another case on a disk that ignores case).
bool IsDroppedFile(const std::string& path, const std::vector<std::string>& items);

// Whether a file is at `path`.
bool CopyWasMade(const std::string& path);

// `path` as the desktop is told of it: from the folder where the run began.
std::string PlaceOf(const std::string& path, const std::string& start_directory);

// `name` in `folder`, without a doubled separator.
std::string InFolder(std::string folder, const std::string& name);

// A copy's path as the user named the item: without the "./" that the
// command puts before a name ImageMagick would read as something else.
std::string ShownCopy(const std::string& item, const std::string& copy);
