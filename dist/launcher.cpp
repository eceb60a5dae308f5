// Lies in the install folder as convert.exe or mogrify.exe (LAUNCHED_TOOL
// names which) and hands its arguments to the system's ImageMagick: the tool
// itself (version 6), or `magick TOOL` (version 7). For mogrify it expands a
// final file pattern (Pixshrink's "*.*") itself; see folder_files.h.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "folder_files.h"

namespace {

std::string CurrentFolder() {
  std::vector<char> buffer(4096);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

constexpr bool kIsMogrify = std::string_view(LAUNCHED_TOOL) == "mogrify";
// Well below the kernel's limits for one command line.
constexpr std::size_t kMaxNamesPerRun = 2000;
constexpr std::size_t kMaxBytesPerRun = 256 * 1024;

// Replaces this process with the tool; returns only when neither is installed.
void ExecTool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(LAUNCHED_TOOL));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execvp(LAUNCHED_TOOL, argv.data());

  argv.insert(argv.begin(), const_cast<char*>("magick"));
  execvp("magick", argv.data());
  std::fprintf(stderr, "%s: ImageMagick is not installed here (no %s or magick on PATH).\n",
               LAUNCHED_TOOL, LAUNCHED_TOOL);
}

int RunTool(const std::vector<std::string>& args) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) {
    std::perror(LAUNCHED_TOOL);
    return 1;
  }
  if (child == 0) {
    ExecTool(args);
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

bool HasGlobCharacters(const std::string& text) {
  return text.find_first_of("*?[") != std::string::npos;
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// ImageMagick 6 misreads an existing file whose name holds * ? or [ when it
// lies outside the current folder: it takes the file's bytes for a list of
// names. Such a file is handed over as a link without those characters, in a
// folder of its own that is removed afterwards.
struct Aliases {
  std::string folder;
  std::vector<std::string> links;
};

std::string AliasFor(const std::string& path, Aliases& aliases) {
  if (aliases.folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") +
                         "/pixshrink-XXXXXX";
    if (mkdtemp(folder.data()) == nullptr) return path;
    aliases.folder = folder;
  }
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  if (HasGlobCharacters(extension)) extension.clear();
  const std::string link =
      aliases.folder + "/" + std::to_string(aliases.links.size()) + extension;
  if (symlink(path[0] == '/' ? path.c_str() : (CurrentFolder() + "/" + path).c_str(),
              link.c_str()) != 0) {
    return path;
  }
  aliases.links.push_back(link);
  return link;
}

void RemoveAliases(const Aliases& aliases) {
  for (const std::string& link : aliases.links) unlink(link.c_str());
  if (!aliases.folder.empty()) rmdir(aliases.folder.c_str());
}

bool IsPattern(const std::string& arg) {
  return !arg.empty() && arg[0] != '-' && arg.find_first_of("*?[") != std::string::npos;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!kIsMogrify || args.empty() || !IsPattern(args.back())) {
    Aliases aliases;
    for (std::string& arg : args) {
      if (arg.find('/') != std::string::npos && HasGlobCharacters(arg) && IsRegularFile(arg)) {
        arg = AliasFor(arg, aliases);
      }
    }
    if (aliases.links.empty()) {
      ExecTool(args);
      return 127;
    }
    const int status = RunTool(args);
    RemoveAliases(aliases);
    return status;
  }

  std::vector<std::string> skipped;
  const std::vector<std::string> files = FolderFiles(args.back(), skipped);
  for (const std::string& name : skipped) {
    std::fprintf(stderr,
                 "%s: skipped %s: ImageMagick would take the text before \":\" for a file "
                 "format and write the copy beside the original.\n",
                 LAUNCHED_TOOL, name.c_str());
  }
  if (files.empty()) {
    if (!skipped.empty()) return 1;
    ExecTool(args);  // ImageMagick reports that nothing matched
    return 127;
  }
  args.pop_back();
  int status = skipped.empty() ? 0 : 1;
  for (const std::vector<std::string>& run :
       CommandLineRuns(files, kMaxNamesPerRun, kMaxBytesPerRun)) {
    std::vector<std::string> run_args = args;
    run_args.insert(run_args.end(), run.begin(), run.end());
    const int run_status = RunTool(run_args);
    if (run_status != 0) status = run_status;
  }
  return status;
}
