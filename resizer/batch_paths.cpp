/*
 * Helpers that compare, place and show the paths of batch mode, relying on the platform's
 * same-file test rather than on spelling.
 */
#include "batch_paths.h"

#include "../platform/platform.h"
#include "commands.h"
#include "console_text.h"

bool IsDroppedFile(const std::string& path, const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    if (platform::IsSameFile(path, item)) return true;
  }
  return false;
}

// A file is the same file as itself only when it is there.
bool CopyWasMade(const std::string& path) { return platform::IsSameFile(path, path); }

std::string PlaceOf(const std::string& path, const std::string& start_directory) {
  const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\' ||
                                          (path.size() >= 2 && path[1] == ':'));
  // A path counts as absolute when it starts with a slash or its second character is a colon;
  // otherwise it is joined to the start folder, so "a.jpg" from C:\pics becomes "C:\pics/a.jpg".
  return absolute ? path : start_directory + "/" + path;
}

std::string InFolder(std::string folder, const std::string& name) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder + "/" + name;
}

std::string ShownCopy(const std::string& item, const std::string& copy) {
  return EscapedForConsole(PlainImageMagickPath(item) == item ? copy : copy.substr(2));
}
