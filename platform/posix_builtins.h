// The Windows interpreter's built-in commands that our programs use, done
// with system calls, with messages in the manner of the Windows interpreter.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace posix_builtins {

// Runs `name` (already lower-cased) when it is a built-in and stores its exit
// status. `args` are the host paths after the command word, `shown_args` the
// same words as they were written (for messages); `out` takes normal output.
bool RunBuiltin(const std::string& name, const std::vector<std::string>& args,
                const std::vector<std::string>& shown_args, std::ostream& out,
                int& status);

}  // namespace posix_builtins
