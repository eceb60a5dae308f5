// The files that a folder's "*.*" means, as Windows means it: every regular,
// non-hidden file, names without a dot included, in name order.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// File names (not paths) in byte order; `error` is set when the folder
// cannot be listed. Entries that are neither such files nor folders nor
// hidden (a link to nothing, a named pipe, a device, a link that leads
// outside `folder`, see folder_links.h) go to `others` with the reason they
// get no copy, so that every entry is accounted for.
struct OtherEntry {
  std::string name;
  std::string reason;
};
std::vector<std::string> FolderFiles(const std::filesystem::path& folder, std::string& error,
                                     std::vector<OtherEntry>* others = nullptr);

// Why an entry of this type (a link followed to its end) is never opened:
// a named pipe waits for a writer, a device reads for ever. "" for files,
// folders and links to nothing.
std::string NotAFileReason(std::filesystem::file_type type);

// Why programs on Windows cannot open a file of this name as it is given
// (a device name such as CON.jpg or aux.png, or a name ending in a dot or a
// space); empty when they can.
std::string WindowsNameProblem(const std::string& name);
