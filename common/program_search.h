// Where a program named without a folder is looked for: the PATH folders,
// as a pure function of PATH's text, shared by every program that starts
// another on POSIX.
#pragma once

#include <string>
#include <vector>

// The folders of `path_variable` (PATH's value, or null when it is unset),
// in order. Only absolute entries count: an empty or relative entry would
// mean the current folder, which may be a dropped folder whose programs are
// a stranger's. Unset, the usual system folders.
std::vector<std::string> ProgramSearchFolders(const char* path_variable);

// PATH's value for a program started by one of ours, which may start
// others in turn (ImageMagick its helpers): the folders above, joined by
// ":" (POSIX), or a Windows PATH's absolute entries (a drive and its root
// folder, or a share), joined by ";". Never an empty or relative entry.
std::string AbsoluteSearchPath(const char* path_variable);
std::string AbsoluteWindowsSearchPath(const std::string& path_variable);

// The paths to try for `name`, in order: the name itself when it holds a
// slash, else each folder followed by "/" and the name; each with every
// suffix of `suffixes` ("" for the name as it is).
std::vector<std::string> ProgramCandidates(const std::string& name,
                                           const std::vector<std::string>& folders,
                                           const std::vector<std::string>& suffixes);

// The installed ImageMagick's command for `tool` ("convert", "mogrify"), in
// the order they are tried, each the words a command starts with: Debian's
// own names first ("convert" may be a wrapper that costs a shell per run),
// then ImageMagick 7's magick, which takes convert's arguments as they are
// and the other tools by name.
std::vector<std::vector<std::string>> ImageMagickCommands(const std::string& tool);
