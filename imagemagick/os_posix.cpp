// POSIX side of the adapter: posix_spawn for ImageMagick, signals for stop.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os.h"

// The process environment, passed unchanged to every spawned program.
extern char** environ;

namespace adapter_os {

namespace {

// The one piece of state a signal handler must reach: which signal asked
// the adapter to stop, 0 while none did.
volatile sig_atomic_t stop_signal = 0;

// Only stores the signal number; the stopping itself is done by the loops that read it.
void RememberStop(int signal_number) { stop_signal = signal_number; }

bool IsProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // With PATH unset, a default list of standard folders is searched.
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end - start);
    // An empty entry, as in "/bin::/usr/bin" or a trailing colon, stands for the current folder.
    if (folder.empty()) folder = ".";
    if (access((folder + "/" + name).c_str(), X_OK) == 0) return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

// Pointers into the strings of `command`, ending in a null for posix_spawnp; they stay valid only
// while `command` lives unchanged.
std::vector<char*> ArgumentVector(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int ExitStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // Example: a child killed by SIGTERM (15) reports 143, and any other end that is not an exit
  // reports 128.
  return 128 + (WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0);
}

int WaitFor(pid_t child) {
  int status = 0;
  // Retries when a stop signal interrupts the wait, since handlers are installed without restart;
  // any other failure gives -1.
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return ExitStatus(status);
}

// Collects the child's standard error until it closes; a stop request ends
// the child meanwhile.
std::string CollectErrors(int pipe_fd, pid_t child) {
  std::string errors;
  bool signalled = false;
  char buffer[4096];
  for (;;) {
    // SIGTERM is sent once, then collection goes on until the child closes the pipe.
    if (stop_signal != 0 && !signalled) {
      kill(child, SIGTERM);
      signalled = true;
    }
    pollfd ready{pipe_fd, POLLIN, 0};
    // The 100 ms timeout lets a stop request that arrives while nothing is written still be seen.
    const int polled = poll(&ready, 1, 100);
    if (polled < 0 && errno != EINTR) break;
    if (polled <= 0) continue;
    const ssize_t n = read(pipe_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // End of file means every writer has closed the pipe, and a read error also ends collection.
    if (n <= 0) break;
    // Past 64 KiB the text is dropped but reading goes on, so the child never blocks on a full
    // pipe.
    if (errors.size() < 64 * 1024) errors.append(buffer, static_cast<std::size_t>(n));
  }
  return errors;
}

}  // namespace

std::vector<std::string> Arguments(int argc, char* argv[]) {
  // The program's own name, argv[0], is left out.
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::filesystem::path NativePath(const std::string& text) { return std::filesystem::path(text); }

std::string PathText(const std::filesystem::path& path) { return path.string(); }

bool IsHidden(const std::filesystem::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return !name.empty() && name[0] == '.';
}

std::filesystem::path ShippedFileFolder() {
  std::error_code error;
  // Where /proc/self/exe cannot be read, an empty path is returned.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

bool NamesIgnoreCase() { return false; }

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

void WriteStandardOutput(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

void WriteStandardError(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

std::vector<std::string> ImageMagickCommand(const std::string& tool) {
  // Debian's own names first: "convert" may be a wrapper that costs a shell per run.
  for (const std::string& name : {tool + "-im6.q16", tool + "-im6.q16hdri", tool}) {
    if (IsProgramOnPath(name)) return {name};
  }
  // ImageMagick 7 takes convert's arguments as they are; other tools by name.
  if (IsProgramOnPath("magick")) return tool == "convert" ? std::vector<std::string>{"magick"}
                                                          : std::vector<std::string>{"magick", tool};
  return {};
}

bool CreateNewFile(const std::filesystem::path& path, std::string& error) {
  // O_EXCL makes creation fail when anything, even a dangling link, already has the name; the mode
  // 0666 is narrowed by the umask.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  close(fd);
  return true;
}

ToolRun RunWithOutputFile(const std::vector<std::string>& command,
                          const std::filesystem::path& output) {
  ToolRun run;
  // Close-on-exec, so that the children of other workers never hold these open.
  const int output_fd = open(output.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (output_fd < 0) {
    run.errors = std::strerror(errno);
    return run;
  }
  int error_pipe[2];
  if (pipe2(error_pipe, O_CLOEXEC) != 0) {
    run.errors = std::strerror(errno);
    close(output_fd);
    return run;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output_fd, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, error_pipe[1], STDERR_FILENO);
  std::vector<char*> argv = ArgumentVector(command);
  pid_t child = 0;
  // A failed spawn is reported by its return value, not through errno.
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output_fd);
  // The parent's write end must be closed, or the read loop would never see end of file after the
  // child exits.
  close(error_pipe[1]);
  if (spawned != 0) {
    run.errors = std::strerror(spawned);
    close(error_pipe[0]);
    return run;
  }
  run.started = true;
  // Errors are collected before the wait, since a child blocked on a full pipe would never exit.
  run.errors = CollectErrors(error_pipe[0], child);
  close(error_pipe[0]);
  run.status = WaitFor(child);
  return run;
}

int RunOnConsole(const std::vector<std::string>& command) {
  std::vector<char*> argv = ArgumentVector(command);
  pid_t child = 0;
  // 127 is the shell's status for a command that could not be run.
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 127;
  return WaitFor(child);
}

void InstallStopHandlers() {
  struct sigaction action {};
  action.sa_handler = RememberStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a waiting call returns and sees the request
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaction(signal_number, &action, nullptr);
  }
}

bool StopRequested() { return stop_signal != 0; }

void EndAsStopped() {
  // With no signal recorded, SIGTERM is used.
  const int signal_number = stop_signal != 0 ? stop_signal : SIGTERM;
  // Restoring the default action and raising the signal again makes the parent see this process as
  // killed by that signal.
  signal(signal_number, SIG_DFL);
  raise(signal_number);
  // Reached only when the raised signal did not end the process, and the status still follows 128
  // plus the signal number.
  _exit(128 + signal_number);
}

}  // namespace adapter_os
