// POSIX side of the adapter, its processes: ImageMagick started as a child
// that dies with the adapter, signals (and, on Linux, the end of the parent)
// for stop. The stop state lives here, beside the handler that sets it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "os.h"

extern char** environ;

namespace adapter_os {

namespace {

// The one piece of state a signal handler must reach: which signal asked
// the adapter to stop, 0 while none did.
volatile sig_atomic_t stop_signal = 0;

void RememberStop(int signal_number) { stop_signal = signal_number; }

// Where `name` is found on the PATH (a name with a slash as it is); empty
// when nowhere.
std::string ProgramOnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = folders.find(':', start);
    std::string folder = folders.substr(start, end - start);
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

bool IsProgramOnPath(const std::string& name) { return !ProgramOnPath(name).empty(); }

// Starts `program` with standard input from /dev/null and the given output
// and error. On Linux the child is killed when the thread that started it
// (a worker, waiting for it) goes, so a killed adapter leaves no ImageMagick
// working on. fork() rather than posix_spawn, which cannot ask for that;
// only async-signal-safe calls between fork and exec.
pid_t StartChild(const std::string& program, char* const argv[], int output_fd, int error_fd) {
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child != 0) return child;
#ifdef __linux__
  if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
#else
  (void)parent;
#endif
  const int input_fd = open("/dev/null", O_RDONLY);
  if (input_fd < 0 || dup2(input_fd, STDIN_FILENO) < 0 || dup2(output_fd, STDOUT_FILENO) < 0 ||
      dup2(error_fd, STDERR_FILENO) < 0) {
    _exit(127);
  }
  if (input_fd != STDIN_FILENO) close(input_fd);
  execve(program.c_str(), argv, environ);
  _exit(127);
}

std::vector<char*> ArgumentVector(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int ExitStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  return 128 + (WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0);
}

int WaitFor(pid_t child) {
  int status = 0;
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
    if (stop_signal != 0 && !signalled) {
      kill(child, SIGTERM);
      signalled = true;
    }
    pollfd ready{pipe_fd, POLLIN, 0};
    const int polled = poll(&ready, 1, 100);
    if (polled < 0 && errno != EINTR) break;
    if (polled <= 0) continue;
    const ssize_t n = read(pipe_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (errors.size() < 64 * 1024) errors.append(buffer, static_cast<std::size_t>(n));
  }
  return errors;
}

}  // namespace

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
  std::vector<char*> argv = ArgumentVector(command);
  const std::string program = ProgramOnPath(command[0]);
  const pid_t child = program.empty() ? -1 : StartChild(program, argv.data(), output_fd, error_pipe[1]);
  const int start_error = errno;
  close(output_fd);
  close(error_pipe[1]);
  if (child < 0) {
    run.errors = program.empty() ? command[0] + ": not found" : std::strerror(start_error);
    close(error_pipe[0]);
    return run;
  }
  run.started = true;
  run.errors = CollectErrors(error_pipe[0], child);
  close(error_pipe[0]);
  run.status = WaitFor(child);
  return run;
}

int RunOnConsole(const std::vector<std::string>& command) {
  std::vector<char*> argv = ArgumentVector(command);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 127;
  return WaitFor(child);
}

void InstallStopHandlers() {
#ifdef __linux__
  // Pixshrink's end is a stop request: the copies under way are cleaned up.
  // A parent that ended before this asked is noticed from the new parent.
  const pid_t parent = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
  struct sigaction action {};
  action.sa_handler = RememberStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a waiting call returns and sees the request
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaction(signal_number, &action, nullptr);
  }
#ifdef __linux__
  if (getppid() != parent) stop_signal = SIGTERM;
#endif
}

bool StopRequested() { return stop_signal != 0; }

void EndAsStopped() {
  const int signal_number = stop_signal != 0 ? stop_signal : SIGTERM;
  signal(signal_number, SIG_DFL);
  raise(signal_number);
  _exit(128 + signal_number);
}

}  // namespace adapter_os
