// Links in a dropped folder: one that leads to a file within it is followed;
// one that leads outside it gets no copy, since a stranger's folder (an
// unpacked archive, a shared folder) would otherwise publish a private file
// of the user's among its copies.
#pragma once

#include <filesystem>
#include <string>

// Why a link that leads outside the folder gets no copy.
extern const char kLinkOutsideReason[];
// Why a file whose name was given to another file while it was read gets none.
extern const char kReplacedReason[];

// Whether `path` names something inside `folder` (not the folder itself),
// both resolved (every link followed, as the system resolves them), compared
// by their parts as they are. Never within an empty `folder`.
bool IsWithinFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

// Whether the entry `file` of the folder whose resolved path is `folder`
// leads, followed to its end, outside it; also when that cannot be told.
// Nothing is opened for reading.
bool LeadsOutsideFolder(const std::filesystem::path& folder, const std::filesystem::path& file);
