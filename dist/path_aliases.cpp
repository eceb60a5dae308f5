/*
 * Replaces a path holding glob characters that names a regular file with a symbolic link in a
 * private temporary folder. NeedsAlias picks such paths, AliasFor makes one numbered link per
 * call, and RemoveAliases deletes the links and then the folder.
 */
#include "path_aliases.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

bool HasGlobCharacters(const std::string& text) {
  return text.find_first_of("*?[") != std::string::npos;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool NeedsAlias(const std::string& path) {
  return path.find('/') != std::string::npos && HasGlobCharacters(path) && IsRegularFile(path);
}

std::string AliasFor(const std::string& path, PathAliases& aliases) {
  if (aliases.folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    // An unset, empty or relative TMPDIR gives /tmp; mkdtemp fills in the six Xs.
    std::string folder = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") +
                         "/pixshrink-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return path;
    aliases.folder = folder;
  }
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  // An extension such as ".j*g" would carry a glob character into the link, so it is dropped.
  if (HasGlobCharacters(extension)) extension.clear();
  std::string link =
      aliases.folder + "/" + std::to_string(aliases.links.size()) + extension;
  // A relative target would be resolved from the link's own folder, so it is joined to the current
  // folder first.
  if (symlink(path[0] == '/' ? path.c_str() : (CurrentFolder() + "/" + path).c_str(),
              link.c_str()) != 0) {
    return path;
  }
  aliases.links.push_back(link);
  return link;
}

void RemoveAliases(const PathAliases& aliases) {
  for (const std::string& link : aliases.links) unlink(link.c_str());
  if (!aliases.folder.empty()) rmdir(aliases.folder.c_str());
}

