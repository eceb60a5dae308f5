// POSIX side of the adapter, its processes: ImageMagick started as a child
// that dies with the adapter, in its own environment (child_environment.h);
// signals (and, on Linux, the end of the parent) for stop. The stop state
// lives here, beside the handler that sets it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "os.h"
#include "os_posix_environment.h"
#include "posix_process.h"
#include "program_search.h"

namespace adapter_os {

namespace {

// The one piece of state a signal handler must reach: which signal asked
// the adapter to stop, 0 while none did.
volatile sig_atomic_t stop_signal = 0;

void RememberStop(int signal_number) { stop_signal = signal_number; }

using Clock = std::chrono::steady_clock;

// How long ImageMagick has to end after a stop before it is killed: the
// whole stop stays within a second.
constexpr auto kGraceAfterStop = std::chrono::milliseconds(400);
// Once killed, ImageMagick ends at once; a helper program of its that still
// holds the pipe is not waited for longer than this.
constexpr auto kWaitAfterKill = std::chrono::milliseconds(100);
// After its time is up, ImageMagick is given longer to remove its own
// temporary files (a large image's pixels are held in one on the disk).
constexpr auto kGraceAfterTimeOut = std::chrono::seconds(3);

// Whether the run has gone on past its limit: `limit.seconds` since it
// began or since its progress last grew.
class Deadline {
 public:
  explicit Deadline(const TimeLimit& limit) : limit_(limit), since_(Clock::now()) {}
  bool Passed() {
    if (limit_.seconds <= 0) return false;
    if (limit_.progress != nullptr && limit_.progress->load() != seen_) {
      seen_ = limit_.progress->load();
      since_ = Clock::now();
    }
    return Clock::now() - since_ > std::chrono::seconds(limit_.seconds);
  }

 private:
  TimeLimit limit_;
  Clock::time_point since_;
  std::size_t seen_ = 0;
};

// Collects the child's standard error until it closes. A stop request, or
// the run's time being up, ends the child meanwhile: asked first, then
// killed when it lingers; a helper program that it left holding the pipe
// does not keep the adapter waiting.
std::string CollectErrors(int pipe_fd, pid_t child, const TimeLimit& limit, bool& timed_out) {
  std::string errors;
  Deadline deadline(limit);
  Clock::time_point stopped_at{};
  bool asked = false;
  bool killed = false;
  char buffer[4096];
  for (;;) {
    if (!asked && (stop_signal != 0 || deadline.Passed())) {
      timed_out = stop_signal == 0;
      kill(child, SIGTERM);
      asked = true;
      stopped_at = Clock::now();
    }
    const auto grace = timed_out && stop_signal == 0
                           ? std::chrono::duration_cast<Clock::duration>(kGraceAfterTimeOut)
                           : std::chrono::duration_cast<Clock::duration>(kGraceAfterStop);
    if (asked && !killed && Clock::now() - stopped_at > grace) {
      kill(child, SIGKILL);
      killed = true;
    }
    if (killed && Clock::now() - stopped_at > grace + kWaitAfterKill) break;
    pollfd ready{pipe_fd, POLLIN, 0};
    const int polled = poll(&ready, 1, 50);
    if (polled < 0 && errno != EINTR) break;
    if (polled <= 0) continue;
    const ssize_t n = read(pipe_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (errors.size() < 64 * 1024) errors.append(buffer, static_cast<std::size_t>(n));
  }
  return errors;
}

std::string ImageMagickProgram(const std::string& name) {
  return posix_process::FindProgram(name);
}

}  // namespace

std::vector<std::string> ImageMagickCommand(const std::string& tool) {
  for (const std::vector<std::string>& command : ImageMagickCommands(tool)) {
    if (!ImageMagickProgram(command[0]).empty()) return command;
  }
  return {};
}

namespace {

// Runs `command` with standard output into `output_fd`, which stays open
// here, and `kept_open` open to it under their numbers.
ToolRun RunWithOutput(const std::vector<std::string>& command, int output_fd,
                      const TimeLimit& limit, const std::vector<int>& kept_open) {
  ToolRun run;
  const std::string program = ImageMagickProgram(command[0]);
  if (program.empty()) {
    run.errors = command[0] + ": not found on PATH";
    return run;
  }
  const int input_fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  int error_pipe[2] = {-1, -1};
  if (input_fd < 0 || pipe2(error_pipe, O_CLOEXEC) != 0) {
    run.errors = std::string(input_fd < 0 ? "open /dev/null: " : "pipe2: ") + std::strerror(errno);
    if (input_fd >= 0) close(input_fd);
    return run;
  }
  posix_process::StartOptions options;
  options.input = input_fd;
  options.output = output_fd;
  options.error = error_pipe[1];
  options.dies_with_starter = true;
  options.kept_open = kept_open.data();
  options.kept_open_count = kept_open.size();
  ChildEnvironment environment;
  ComposeEnvironment(environment);
  options.environment = environment.pointers.data();
  // The run's own folder (see SetImageMagickEnvironment), never a dropped one.
  std::error_code no_folder;
  const std::string folder = std::filesystem::temp_directory_path(no_folder).string();
  if (!no_folder) options.working_directory = folder.c_str();
  const pid_t child = posix_process::StartProgram(program, command, options, run.errors);
  close(input_fd);
  close(error_pipe[1]);
  if (child < 0) {
    close(error_pipe[0]);
    return run;
  }
  run.started = true;
  run.errors = CollectErrors(error_pipe[0], child, limit, run.timed_out);
  close(error_pipe[0]);
  run.status = posix_process::WaitForExit(child);
  return run;
}

}  // namespace

ToolRun RunWithOutputFile(const std::vector<std::string>& command,
                          const std::filesystem::path& output, const TimeLimit& limit,
                          const std::vector<const PartialCopy*>& written) {
  // Close-on-exec, so that the children of other workers never hold these
  // open; the copies written are opened to this run's child alone.
  const int output_fd = open(output.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (output_fd < 0) {
    ToolRun run;
    run.errors = "open: " + std::string(std::strerror(errno));
    return run;
  }
  std::vector<int> kept_open;
  for (const PartialCopy* copy : written) kept_open.push_back(static_cast<int>(copy->Handle()));
  const ToolRun run = RunWithOutput(command, output_fd, limit, kept_open);
  close(output_fd);
  return run;
}

ToolRun RunIntoCopy(const std::vector<std::string>& command, const PartialCopy& copy,
                    const TimeLimit& limit) {
  return RunWithOutput(command, static_cast<int>(copy.Handle()), limit, {});
}

int RunOnConsole(const std::vector<std::string>& command) {
  const std::string program = ImageMagickProgram(command[0]);
  std::string why = command[0] + ": not found on PATH";
  ChildEnvironment environment;
  ComposeEnvironment(environment);
  posix_process::StartOptions options;
  options.environment = environment.pointers.data();
  const pid_t child = program.empty()
                          ? -1
                          : posix_process::StartProgram(program, command, options, why);
  if (child < 0) {
    WriteStandardError("ImageMagick could not be started: " + why + "\n");
    return 127;
  }
  return posix_process::WaitForExit(child);
}

std::string InstallStopHandlers() {
#ifdef __linux__
  // Pixshrink's end is a stop request: the copies under way are cleaned up.
  // A parent that ended before this asked is noticed from the new parent.
  const pid_t parent = getppid();
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
    return std::string("prctl(PR_SET_PDEATHSIG): ") + std::strerror(errno);
  }
#endif
  struct sigaction action {};
  action.sa_handler = RememberStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a waiting call returns and sees the request
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (sigaction(signal_number, &action, nullptr) != 0) {
      return std::string("sigaction(") + strsignal(signal_number) + "): " + std::strerror(errno);
    }
  }
#ifdef __linux__
  if (getppid() != parent) stop_signal = SIGTERM;
#endif
  return {};
}
bool StopRequested() { return stop_signal != 0; }

void EndAsStopped() {
  const int signal_number = stop_signal != 0 ? stop_signal : SIGTERM;
  signal(signal_number, SIG_DFL);
  raise(signal_number);
  _exit(128 + signal_number);
}

}  // namespace adapter_os
