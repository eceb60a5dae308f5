#include "posix_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "program_search.h"

extern char** environ;

namespace posix_process {

namespace {

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The child's half, between fork and exec: only async-signal-safe calls.
// Tells the parent exec's errno (or the failed step's) through `report`.
[[noreturn]] void BecomeProgram(const char* program, char* const argv[], char* const envp[],
                                const StartOptions& options, pid_t parent,
                                const sigset_t& old_mask, int report) {
  int failed = 0;
#ifdef __linux__
  if (options.dies_with_starter &&
      (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent)) {
    failed = errno != 0 ? errno : ESRCH;
  }
#else
  (void)parent;
#endif
  // Moved above the standard numbers first, so that one stream's source is
  // never another's target; a dup2 onto itself would keep close-on-exec.
  const int wanted[3] = {options.input, options.output, options.error};
  int moved[3] = {-1, -1, -1};
  for (int i = 0; i < 3 && failed == 0; ++i) {
    if (wanted[i] < 0) continue;
    moved[i] = fcntl(wanted[i], F_DUPFD_CLOEXEC, 3);
    if (moved[i] < 0) failed = errno;
  }
  for (int i = 0; i < 3 && failed == 0; ++i) {
    if (moved[i] >= 0 && dup2(moved[i], i) < 0) failed = errno;
  }
  for (std::size_t i = 0; i < options.kept_open_count && failed == 0; ++i) {
    if (fcntl(options.kept_open[i], F_SETFD, 0) != 0) failed = errno;
  }
  if (failed == 0 && options.working_directory != nullptr &&
      chdir(options.working_directory) != 0) {
    failed = errno;
  }
  // The parent's handlers would swallow a stop meant for this child: every
  // caught signal goes back to its default before the mask opens again, so a
  // stop that came meanwhile ends the child here. Ignored signals stay so.
  for (int signal_number = 1; signal_number < NSIG && failed == 0; ++signal_number) {
    struct sigaction action {};
    if (sigaction(signal_number, nullptr, &action) != 0) continue;
    if (action.sa_handler == SIG_IGN || action.sa_handler == SIG_DFL) continue;
    action.sa_handler = SIG_DFL;
    action.sa_flags = 0;
    sigaction(signal_number, &action, nullptr);
  }
  if (failed == 0 && sigprocmask(SIG_SETMASK, &old_mask, nullptr) != 0) failed = errno;
  if (failed == 0) {
    execve(program, argv, envp);
    failed = errno;
  }
  while (write(report, &failed, sizeof failed) < 0 && errno == EINTR) {
  }
  _exit(127);
}

}  // namespace

std::string FindProgram(const std::string& name, const std::vector<std::string>& suffixes) {
  std::string present;
  for (const std::string& candidate :
       ProgramCandidates(name, ProgramSearchFolders(std::getenv("PATH")), suffixes)) {
    if (!IsRegularFile(candidate)) continue;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (present.empty()) present = candidate;
  }
  return present;
}

std::vector<char*> ArgumentVector(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int ExitStatus(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 128;
}

pid_t StartProgram(const std::string& program, const std::vector<std::string>& words,
                   const StartOptions& options, std::string& error, int* error_number) {
  std::vector<char*> argv = ArgumentVector(words);
  char* const* envp = options.environment != nullptr ? options.environment : environ;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    error = std::string("pipe2: ") + std::strerror(errno);
    return -1;
  }
  // No signal reaches the child before it has put the default actions back.
  sigset_t all;
  sigset_t old_mask;
  sigfillset(&all);
  const int masked = pthread_sigmask(SIG_SETMASK, &all, &old_mask);
  if (masked != 0) {
    error = std::string("pthread_sigmask: ") + std::strerror(masked);
    close(report[0]);
    close(report[1]);
    return -1;
  }
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) BecomeProgram(program.c_str(), argv.data(), envp, options, parent, old_mask, report[1]);
  const int fork_error = errno;
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    error = std::string("fork: ") + std::strerror(fork_error);
    return -1;
  }
  int exec_error = 0;
  ssize_t n = 0;
  while ((n = read(report[0], &exec_error, sizeof exec_error)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof exec_error)) {
    WaitForExit(child);
    error = std::strerror(exec_error);
    if (error_number != nullptr) *error_number = exec_error;
    return -1;
  }
  return child;
}

int WaitForExit(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return ExitStatus(status);
}

bool HasEnded(pid_t child, int& status) {
  int wait_status = 0;
  const pid_t ended = waitpid(child, &wait_status, WNOHANG);
  if (ended == child) status = ExitStatus(wait_status);
  return ended == child || (ended < 0 && errno == ECHILD);
}

void OpenClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // open() takes the lowest free number: this very one.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace posix_process
