/*
 * Turns PATH text into folders and into candidate program paths, dropping every entry that is not
 * absolute. The Windows form reads quoted entries whole and quotes again those that hold ';'.
 * ImageMagickCommands lists the command prefixes to try for a tool, in order.
 */
#include "program_search.h"

std::vector<std::string> ProgramSearchFolders(const char* path_variable) {
  const std::string list = path_variable != nullptr ? path_variable : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> folders;
  for (std::size_t start = 0;;) {
    const std::size_t colon = list.find(':', start);
    // On the last entry `colon` is npos, so the substring runs to the end of the list.
    const std::string folder = list.substr(start, colon - start);
    // Empty and relative entries are dropped: "::/bin:bin" gives only "/bin".
    if (!folder.empty() && folder[0] == '/') folders.push_back(folder);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return folders;
}

std::string AbsoluteSearchPath(const char* path_variable) {
  std::string joined;
  for (const std::string& folder : ProgramSearchFolders(path_variable)) {
    joined += (joined.empty() ? "" : ":") + folder;
  }
  return joined;
}

std::string AbsoluteWindowsSearchPath(const std::string& path_variable) {
  std::string joined;
  std::string entry;
  bool quoted = false;
  // The step past the end reads as a ';', so the last entry is handled by the same code as the
  // others.
  for (std::size_t i = 0; i <= path_variable.size(); ++i) {
    const char c = i < path_variable.size() ? path_variable[i] : ';';
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    // A ';' inside quotes belongs to the entry. The added final one always ends it, even when a
    // quote is left open.
    if (c != ';' || (quoted && i < path_variable.size())) {
      entry += c;
      continue;
    }
    // "C:\Tools" is a drive path; "C:Tools" is relative to that drive's current folder and is
    // dropped.
    const bool drive =
        entry.size() >= 3 && entry[1] == ':' && (entry[2] == '\\' || entry[2] == '/');
    const bool share = entry.rfind("\\\\", 0) == 0 || entry.rfind("//", 0) == 0;
    if (drive || share) {
      // The quotes were removed while reading, so an entry holding ';' is quoted again to stay one
      // entry.
      const bool needs_quotes = entry.find(';') != std::string::npos;
      joined += (joined.empty() ? "" : ";") + (needs_quotes ? '"' + entry + '"' : entry);
    }
    entry.clear();
    quoted = false;
  }
  return joined;
}

std::vector<std::string> ProgramCandidates(const std::string& name,
                                           const std::vector<std::string>& folders,
                                           const std::vector<std::string>& suffixes) {
  std::vector<std::string> candidates;
  if (name.empty()) return candidates;
  std::vector<std::string> bases;
  // A name with a slash is tried only as it is, and the folders are ignored.
  if (name.find('/') != std::string::npos) {
    bases.push_back(name);
  } else {
    for (const std::string& folder : folders) {
      // Avoids a doubled slash when a folder already ends in one.
      bases.push_back(folder.back() == '/' ? folder + name : folder + "/" + name);
    }
  }
  for (const std::string& base : bases) {
    for (const std::string& suffix : suffixes) candidates.push_back(base + suffix);
  }
  return candidates;
}

std::vector<std::vector<std::string>> ImageMagickCommands(const std::string& tool) {
  std::vector<std::vector<std::string>> commands;
  for (const std::string& name : {tool + "-im6.q16", tool + "-im6.q16hdri", tool}) {
    commands.push_back({name});
  }
  // magick takes convert's arguments directly, but other tools must be named after it, as in
  // "magick mogrify".
  commands.push_back(tool == "convert" ? std::vector<std::string>{"magick"}
                                       : std::vector<std::string>{"magick", tool});
  return commands;
}
