// A desktop notification through the freedesktop notification service on
// the session bus: by `gdbus call` where GLib's tool is installed, else by
// `notify-send`. Where neither is, or no service answers, nothing at all.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform.h"

extern char** environ;

namespace platform {

namespace {

// Only absolute PATH entries: the current folder may be one that was dropped.
std::string ProgramOnAbsolutePath(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    const std::string candidate = folder + "/" + name;
    struct stat info {};
    if (!folder.empty() && folder[0] == '/' && stat(candidate.c_str(), &info) == 0 &&
        S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return {};
}

// A string as GVariant text writes it, which is how gdbus reads its arguments.
std::string GVariantString(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') {
      quoted += '\\';
      quoted += c;
    } else if (c == '\n') {
      quoted += "\\n";
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// Notification bodies are read as simple markup.
std::string MarkupEscaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '&') escaped += "&amp;";
    else if (c == '<') escaped += "&lt;";
    else if (c == '>') escaped += "&gt;";
    else escaped += c;
  }
  return escaped;
}

// Runs `words` with no console of its own (nothing it says reaches the
// user's), and waits for it a few seconds at most.
void RunQuietly(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return;
  bool ready = true;
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    ready = ready && posix_spawn_file_actions_addopen(&actions, fd, "/dev/null",
                                                      fd == STDIN_FILENO ? O_RDONLY : O_WRONLY,
                                                      0) == 0;
  }
  pid_t child = 0;
  const bool started =
      ready && posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!started) return;
  // A bus that never answers costs the closing window no more than this.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) return;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Whether this session has a bus of its own to reach; without one, gdbus
// would start a bus of its own (through dbus-launch) that outlives the run.
bool SessionBusIsKnown() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && address[0] != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat bus {};
  return runtime != nullptr && runtime[0] == '/' &&
         stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 && S_ISSOCK(bus.st_mode);
}

}  // namespace

void ShowDesktopNotification(const std::string& summary, const std::string& body) {
  if (!SessionBusIsKnown()) return;
  const std::string gdbus = ProgramOnAbsolutePath("gdbus");
  if (!gdbus.empty()) {
    RunQuietly({gdbus, "call", "--session", "--timeout", "3", "--dest",
                "org.freedesktop.Notifications", "--object-path",
                "/org/freedesktop/Notifications", "--method",
                "org.freedesktop.Notifications.Notify", "--", GVariantString("Pixshrink"), "0",
                GVariantString("pixshrink"), GVariantString(summary),
                GVariantString(MarkupEscaped(body)), "[]", "{}", "-1"});
    return;
  }
  const std::string notify_send = ProgramOnAbsolutePath("notify-send");
  if (!notify_send.empty()) {
    RunQuietly({notify_send, "--app-name=Pixshrink", "--icon=pixshrink", "--", summary,
                MarkupEscaped(body)});
  }
}

}  // namespace platform
