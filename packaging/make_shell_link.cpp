// Build step: writes the Windows shortcut that ships beside the installer.
// Usage: make_shell_link OUTPUT TARGET WORKING_FOLDER
#include <cstdio>
#include <fstream>

#include "shell_link.h"

int main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_shell_link OUTPUT TARGET WORKING_FOLDER\n");
    return 2;
  }
  const std::string bytes = ShellLinkBytes(argv[2], argv[3]);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_shell_link: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
