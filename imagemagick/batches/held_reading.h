// A folder's files looked at before they are copied (their kind, the
// copies' mark), each read through what was checked to be within the
// folder, as the copies are made: a link put in a file's place after the
// listing is never read.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Calls `read(file, path)` for each of `files` (relative to the current
// folder, within the folder whose resolved path is `folder`) in order, with
// the path it is read by while `read` runs: empty when `may_open(file)` says
// no, or when it cannot be held (it is told why when its copy is tried).
// Files are held a few hundred at a time, however many there are.
void ReadEachHeld(const std::filesystem::path& folder, const std::vector<std::string>& files,
                  const std::function<bool(const std::string&)>& may_open,
                  const std::function<void(const std::string&, const std::filesystem::path&)>& read);
