// Lies in the install folder as convert.exe or mogrify.exe (LAUNCHED_TOOL
// names which) and hands its arguments, untouched, to the system's
// ImageMagick: the tool itself (version 6), or `magick TOOL` (version 7).
#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char* argv[]) {
  std::vector<char*> args;
  args.push_back(const_cast<char*>(LAUNCHED_TOOL));
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execvp(LAUNCHED_TOOL, args.data());

  args.insert(args.begin(), const_cast<char*>("magick"));
  execvp("magick", args.data());

  std::fprintf(stderr, "%s: ImageMagick is not installed here (no %s or magick on PATH).\n",
               LAUNCHED_TOOL, LAUNCHED_TOOL);
  return 127;
}
