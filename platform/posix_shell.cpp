#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "case_folding.h"
#include "posix_builtins.h"
#include "posix_process.h"
#include "posix_shell.h"

namespace posix_shell {

namespace {

// The one piece of state a signal handler must reach: the stop signal that
// came, 0 while none did.
volatile sig_atomic_t stop_signal = 0;

void NoteStop(int signal_number) { stop_signal = signal_number; }

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A program file at `path`, as written or with ".exe" (see FindProgram).
bool IsProgram(const std::string& path) {
  return IsRegularFile(path) || IsRegularFile(path + ".exe");
}

// As the Windows interpreter does: the name as written, then with ".exe";
// a name without a slash is looked for in the PATH folders.
std::string FindProgram(const std::string& name) {
  return posix_process::FindProgram(name, {"", ".exe"});
}

// How long a program has to end after a stop was passed on to it before it
// is killed: the adapter ends its own in half a second, and the whole stop
// stays within a second.
constexpr auto kGraceAfterStop = std::chrono::milliseconds(800);

// A descriptor that becomes readable when `child` ends (Linux 5.3 on); -1
// where there is none, and the wait looks every 50 ms instead.
int ChildEndDescriptor(pid_t child) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, child, 0));
#else
  (void)child;
  return -1;
#endif
}

// Waits for `child` and returns its exit status. A stop that comes is
// passed on to it (a Ctrl+C reaches it too; a stop sent to Pixshrink alone
// does not), so that it says what it kept; a child still there after the
// grace is killed. The stop signals are held back but while the wait
// sleeps, so none comes between the look at the stop and the sleep.
int WaitPassingOnStop(pid_t child) {
  sigset_t stops;
  sigset_t before;
  sigemptyset(&stops);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal_number);
  sigprocmask(SIG_BLOCK, &stops, &before);
  const int ended_fd = ChildEndDescriptor(child);
  std::chrono::steady_clock::time_point passed_at{};
  bool passed_on = false;
  bool killed = false;
  int status = 0;
  int result = 1;
  for (;;) {
    if (stop_signal != 0 && !passed_on) {
      kill(child, stop_signal);
      passed_on = true;
      passed_at = std::chrono::steady_clock::now();
    }
    if (passed_on && !killed && std::chrono::steady_clock::now() - passed_at > kGraceAfterStop) {
      kill(child, SIGKILL);
      killed = true;
    }
    const pid_t ended = waitpid(child, &status, WNOHANG);
    if (ended == child) {
      result = posix_process::ExitStatus(status);
      break;
    }
    if (ended < 0 && errno != EINTR) break;
    pollfd ready{ended_fd, POLLIN, 0};
    // Sleeps until the child ends or a signal comes; after a stop, in short
    // steps towards the grace's end.
    const bool waiting_on_stop = passed_on || ended_fd < 0;
    const timespec step{0, 50 * 1000 * 1000};
    ppoll(ended_fd >= 0 ? &ready : nullptr, ended_fd >= 0 ? 1 : 0,
          waiting_on_stop ? &step : nullptr, &before);
  }
  if (ended_fd >= 0) close(ended_fd);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return result;
}

int RunProgram(const std::string& program, const std::vector<std::string>& words,
               const CommandLine& line, const std::string& redirect_path) {
  posix_process::StartOptions options;
  if (line.redirected) {
    options.output = open(redirect_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (options.output < 0) {
      std::cerr << "The system cannot find the path specified." << std::endl;
      return 1;
    }
  }
  std::string why;
  int error = 0;
  const pid_t child = posix_process::StartProgram(program, words, options, why, &error);
  if (options.output >= 0) close(options.output);
  if (child < 0) {
    std::cerr << (error == EACCES || error == ENOEXEC ? "Access is denied." : why) << std::endl;
    return 1;
  }
  return WaitPassingOnStop(child);
}

}  // namespace

int RunShellCommand(const std::string& text) {
  std::cout.flush();
  const CommandLine line = ParseCommandLine(text);
  if (line.words.empty()) return 0;

  const HostFolders folders = CurrentHostFolders();
  std::vector<std::string> words;
  for (const std::string& word : line.words) words.push_back(MapWindowsPath(word, folders));
  const std::string redirect_path = MapWindowsPath(line.redirect_target, folders);

  const std::string name = AsciiLowercase(line.words[0]);
  // The two words that are only read: the program, and the source of a copy.
  words[0] = MapWindowsPathToRead(line.words[0], folders, IsProgram);
  if (name == "copy" && words.size() > 1) {
    words[1] = MapWindowsPathToRead(line.words[1], folders, PathExists);
  }
  const std::vector<std::string> args(words.begin() + 1, words.end());
  const std::vector<std::string> shown(line.words.begin() + 1, line.words.end());
  int status = 0;
  if (line.redirected) {
    std::ofstream file(redirect_path, std::ios::binary | std::ios::trunc);
    if (!file) {
      std::cerr << "The system cannot find the path specified." << std::endl;
      return 1;
    }
    if (posix_builtins::RunBuiltin(name, args, shown, file, status)) return status;
  } else if (posix_builtins::RunBuiltin(name, args, shown, std::cout, status)) {
    return status;
  }

  const std::string program = FindProgram(words[0]);
  if (program.empty()) {
    std::cerr << "'" << line.words[0]
              << "' is not recognized as an internal or external command, operable program "
                 "or batch file."
              << std::endl;
    return 1;
  }
  return RunProgram(program, words, line, redirect_path);
}

void WatchForStop() {
  struct sigaction action {};
  action.sa_handler = NoteStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: the wait for a program returns and passes it on
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction before {};
    // A stop ignored from the start (nohup, a background job) stays ignored.
    if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal_number, &action, nullptr);
  }
}

int StopSignal() { return stop_signal; }

}  // namespace posix_shell
