/*
 * Expands a pattern into the regular files to hand mogrify, then splits names into
 * command-line-sized runs; the launcher calls FolderFiles and then CommandLineRuns on its result.
 */
#include "folder_files.h"

#include <glob.h>
#include <sys/stat.h>

std::vector<std::string> FolderFiles(const std::string& pattern,
                                     std::vector<std::string>& skipped) {
  std::vector<std::string> files;
  glob_t matches{};
  // When glob fails or matches nothing, files stays empty; globfree still runs on the zeroed
  // glob_t.
  if (glob(pattern.c_str(), 0, nullptr, &matches) == 0) {
    for (std::size_t i = 0; i < matches.gl_pathc; ++i) {
      const std::string name = matches.gl_pathv[i];
      struct stat info {};
      // Directories and names that stat cannot follow are dropped before the ":" check, so they
      // never reach `skipped`.
      if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
      if (name.find(':') != std::string::npos) {
        skipped.push_back(name);
        continue;
      }
      // "./" only where needed: ImageMagick takes longer over every such path.
      files.push_back(name[0] == '-' || name[0] == '@' ? "./" + name : name);
    }
  }
  globfree(&matches);
  return files;
}

std::vector<std::vector<std::string>> CommandLineRuns(const std::vector<std::string>& names,
                                                      std::size_t max_count,
                                                      std::size_t max_bytes) {
  std::vector<std::vector<std::string>> runs;
  std::size_t bytes = 0;
  for (const std::string& name : names) {
    // Counts one byte for the separator: "ab" costs 3.
    const std::size_t size = name.size() + 1;
    if (runs.empty() || runs.back().size() >= max_count || bytes + size > max_bytes) {
      runs.emplace_back();
      bytes = 0;
    }
    runs.back().push_back(name);
    bytes += size;
  }
  return runs;
}
