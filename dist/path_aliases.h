// Stand-ins for paths that ImageMagick 6 misreads. It takes an existing file
// whose path holds * ? or [ outside the current folder for a pattern and reads
// the file's bytes as a list of names. Such a file is handed over as a link
// without those characters, in a private folder that is removed afterwards.
#pragma once

#include <string>
#include <vector>

struct PathAliases {
  std::string folder;               // made on the first alias
  std::vector<std::string> links;
};

// True for a path that ImageMagick would misread as described above.
bool NeedsAlias(const std::string& path);

// A link to `path` under `aliases.folder`, keeping its extension; `path`
// itself when no link can be made.
std::string AliasFor(const std::string& path, PathAliases& aliases);

void RemoveAliases(const PathAliases& aliases);
