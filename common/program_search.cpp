#include "program_search.h"

std::vector<std::string> ProgramSearchFolders(const char* path_variable) {
  const std::string list = path_variable != nullptr ? path_variable : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> folders;
  for (std::size_t start = 0;;) {
    const std::size_t colon = list.find(':', start);
    const std::string folder = list.substr(start, colon - start);
    if (!folder.empty() && folder[0] == '/') folders.push_back(folder);
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return folders;
}

std::vector<std::string> ProgramCandidates(const std::string& name,
                                           const std::vector<std::string>& folders,
                                           const std::vector<std::string>& suffixes) {
  std::vector<std::string> candidates;
  if (name.empty()) return candidates;
  std::vector<std::string> bases;
  if (name.find('/') != std::string::npos) {
    bases.push_back(name);
  } else {
    for (const std::string& folder : folders) {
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
  commands.push_back(tool == "convert" ? std::vector<std::string>{"magick"}
                                       : std::vector<std::string>{"magick", tool});
  return commands;
}
