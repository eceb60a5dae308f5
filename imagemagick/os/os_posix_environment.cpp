#include "os_posix_environment.h"

#ifdef __GLIBC__
#include <gnu/libc-version.h>
#endif

#include <fstream>

#include "child_environment.h"
#include "posix_process.h"

extern char** environ;

namespace adapter_os {

namespace {

// Read at each start: a few microseconds beside the start itself, and no
// state shared between the workers.
MemoryHost ReadMemoryHost() {
  MemoryHost host;
  std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
  if (!std::getline(mode, host.transparent_huge_pages)) host.transparent_huge_pages.clear();
#ifdef __GLIBC__
  // The adapter is built against the glibc of the system its package is for.
  host.glibc_version = gnu_get_libc_version();
#endif
  return host;
}

}  // namespace

void ComposeEnvironment(ChildEnvironment& child) {
  std::vector<std::string> parent;
  for (char** entry = environ; *entry != nullptr; ++entry) parent.emplace_back(*entry);
  child.entries = ImageMagickEnvironment(parent, ReadMemoryHost());
  child.pointers = posix_process::ArgumentVector(child.entries);
}

}  // namespace adapter_os
