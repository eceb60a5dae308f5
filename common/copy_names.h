// Names of copies. Two sources never share a copy: the first keeps the plain
// name and each later one gets the first free "NAME (2).jpg", "NAME (3).jpg"...
// Pixshrink uses the same rule for file items, the adapter for a folder.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

// A file's copy in the output folder: its name cut at the last "." that does
// not start it, then ".jpg" ("a.b.png" -> "a.b.jpg", "photo" -> "photo.jpg").
std::string FolderCopyName(const std::string& file_name);

// `path` with " (N)" before the extension of its last component.
std::string NumberedName(const std::string& path, int number);

// How copy names of one run compare, on every system: by Unicode case
// folding, as memory cards (FAT, exFAT) and Windows folders compare them, so
// that no two sources share a copy wherever the copies are stored.
std::string NameKey(const std::string& name);

// `wanted` itself when its key is not in `taken`, else the first free
// numbered name. The key of the name given is added to `taken`. Keys are
// NameKey's, or `key_of`'s where paths compare otherwise.
std::string ClaimName(const std::string& wanted, std::set<std::string>& taken,
                      const std::function<std::string(const std::string&)>& key_of = NameKey);

