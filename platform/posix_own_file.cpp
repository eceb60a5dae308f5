// POSIX binding of the run's own temporary file, which the commands it runs
// find through their environment and write notes in.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform.h"

namespace platform {

std::string MakeOwnTemporaryFile(std::string& error) {
  const char* temporary = std::getenv("TMPDIR");
  const bool usable = temporary != nullptr && temporary[0] == '/';
  std::string pattern = std::string(usable ? temporary : "/tmp") + "/pixshrink-notes-XXXXXX";
  // mkstemp creates it exclusively, with mode 0600.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) {
    error = "mkstemp " + pattern + ": " + std::strerror(errno);
    return {};
  }
  close(fd);
  return pattern;
}

std::string ReadOwnTemporaryFile(const std::string& path, std::size_t most) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buffer[4096];
  while (text.size() < most) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  if (text.size() > most) text.resize(most);
  return text;
}

void RemoveOwnTemporaryFile(const std::string& path) { unlink(path.c_str()); }

void SetCommandsEnvironment(const std::string& name, const std::string& value) {
  if (value.empty()) {
    unsetenv(name.c_str());
  } else {
    setenv(name.c_str(), value.c_str(), 1);
  }
}

}  // namespace platform
