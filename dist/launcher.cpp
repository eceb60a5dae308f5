// Lies in the install folder as convert.exe or mogrify.exe (LAUNCHED_TOOL
// names which) and hands its arguments to the system's ImageMagick: the tool
// itself (version 6), or `magick TOOL` (version 7). For mogrify it expands a
// final file pattern (Pixshrink's "*.*") itself; see folder_files.h.
// A path that ImageMagick 6 would misread goes over as a link (path_aliases.h).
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
#include "path_aliases.h"

namespace {

constexpr bool kIsMogrify = std::string_view(LAUNCHED_TOOL) == "mogrify";
// Well below the kernel's limits for one command line.
constexpr std::size_t kMaxNamesPerRun = 2000;
constexpr std::size_t kMaxBytesPerRun = std::size_t{256} * 1024;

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

bool IsPattern(const std::string& arg) {
  return !arg.empty() && arg[0] != '-' && arg.find_first_of("*?[") != std::string::npos;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!kIsMogrify || args.empty() || !IsPattern(args.back())) {
    PathAliases aliases;
    for (std::string& arg : args) {
      if (NeedsAlias(arg)) arg = AliasFor(arg, aliases);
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
