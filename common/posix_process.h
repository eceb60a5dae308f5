// Starting programs and waiting for them on POSIX, in one place for
// Pixshrink's command interpreter and for the adapter: the program search,
// the argument vector, the start that a stop can end at any moment and that
// says why exec failed, and the decoding of an exit status.
#pragma once

#include <sys/types.h>

#include <cstddef>

#include <string>
#include <vector>

namespace posix_process {

// The file that runs for `name` (see ProgramCandidates), each candidate as
// it is and with every suffix: the first regular file that this user may
// run; else the first regular file, so that starting it says why it cannot
// run; "" when there is none.
std::string FindProgram(const std::string& name, const std::vector<std::string>& suffixes = {""});

// The argument vector of `words`, pointing into them, ending in a null.
std::vector<char*> ArgumentVector(const std::vector<std::string>& words);

// An exit status as a shell tells it: the program's code, or 128 plus the
// signal that ended it.
int ExitStatus(int wait_status);

struct StartOptions {
  // The child's standard streams; -1 keeps this process's own.
  int input = -1;
  int output = -1;
  int error = -1;
  // On Linux the child is killed when the thread that started it ends.
  bool dies_with_starter = false;
  // Null: this process's environment.
  char* const* environment = nullptr;
  // Null: this process's current folder.
  const char* working_directory = nullptr;
  // Descriptors the child keeps open under their own numbers (its files
  // named "fd:N"); every other descriptor is closed on exec.
  const int* kept_open = nullptr;
  std::size_t kept_open_count = 0;
};

// Starts the program file `program` with `words` as its argument vector.
// Signals that this process catches are the default ones in the child from
// the moment it exists, so a stop sent to it before or after exec ends it.
// Returns the child's id, or -1 with `error` saying why (exec's own reason,
// which comes back through a close-on-exec pipe, or the call that failed
// and why) and, when given, `error_number` its errno.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& words,
                   const StartOptions& options, std::string& error,
                   int* error_number = nullptr);

// Waits for `child` to end: its exit status (see ExitStatus), -1 when it
// cannot be waited for.
int WaitForExit(pid_t child);

// Whether `child` has ended (and is reaped, its status in `status`).
bool HasEnded(pid_t child, int& status);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so
// that no file opened later takes the number of a standard stream.
void OpenClosedStandardStreams();

}  // namespace posix_process
