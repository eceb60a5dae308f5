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

// The last number a copy's name is given: a search for a free name ends
// there, so that no folder (or file system) that answers "taken" to every
// name keeps it going.
inline constexpr int kLastCopyNumber = 9999;

// Why a copy that wants `wanted` got no name: every one up to that number
// is taken.
std::string NoFreeNameProblem(const std::string& wanted);

// How copy names of one run compare, on every system: by Unicode case
// folding, as memory cards (FAT, exFAT) and Windows folders compare them, so
// that no two sources share a copy wherever the copies are stored.
std::string NameKey(const std::string& name);

// `wanted` itself when its key is not in `taken` and `held` (when given)
// does not hold it, else the first such numbered name up to
// kLastCopyNumber; "" when none is. The key of the name given is added to
// `taken`. Keys are NameKey's, or `key_of`'s where paths compare otherwise.
std::string ClaimName(const std::string& wanted, std::set<std::string>& taken,
                      const std::function<std::string(const std::string&)>& key_of = NameKey,
                      const std::function<bool(const std::string&)>& held = nullptr);

