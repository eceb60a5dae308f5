#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "os.h"

namespace adapter_os {

namespace {

const char* NotesPath() {
  const char* path = std::getenv("PIXSHRINK_NOTES");
  return path != nullptr && path[0] == '/' ? path : nullptr;
}

}  // namespace

bool NotesFileGiven() { return NotesPath() != nullptr; }

void AppendToNotesFile(const std::string& line) {
  const char* path = NotesPath();
  if (path == nullptr) return;
  // Never created, never through a link; a FIFO without a reader is
  // refused at once rather than waited for.
  const int fd = open(path, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return;
  struct stat status {};
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    // One write of a short line: appended whole.
    [[maybe_unused]] const ssize_t written = write(fd, line.data(), line.size());
  }
  close(fd);
}

}  // namespace adapter_os
