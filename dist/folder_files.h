// How the mogrify launcher hands the files of a folder to ImageMagick. It
// expands the "*.*" pattern itself, so that no file name is ever read as
// anything but a file, and runs mogrify on as many files at a time as fit on
// one command line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The files that `pattern` matches, as mogrify should be given them: regular
// files only, sorted, with "./" in front of a name that mogrify would take for
// an option ("-x.png") or a list of names ("@x.png"). A name holding ":"
// is left out and put in `skipped`: mogrify cuts such a name at the ":" and
// writes its copy beside the sources, over whatever file has the rest's name.
std::vector<std::string> FolderFiles(const std::string& pattern, std::vector<std::string>& skipped);

// Splits `names` into runs of at most `max_count` names and `max_bytes` bytes
// (a longer name gets a run of its own), in order.
std::vector<std::vector<std::string>> CommandLineRuns(const std::vector<std::string>& names,
                                                      std::size_t max_count,
                                                      std::size_t max_bytes);
