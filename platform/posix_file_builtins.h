// The Windows interpreter's file commands (mkdir, copy, del) done with system
// calls, with its messages; posix_builtins.cpp dispatches to them.
#pragma once

#include <ostream>
#include <string>

namespace posix_builtins {

// Errors go to standard error, after whatever standard output still holds.
void Complain(const std::string& message);

// Creates a folder and any missing parents, as the Windows mkdir does;
// `shown` is the name as it was written. Returns the exit status.
int MakeFolder(const std::string& path, const std::string& shown);

// Copies through a temporary file beside the target and a rename, so an
// existing target (even a running program) is replaced whole or not at all.
int CopyFile(const std::string& source, std::string target, std::ostream& out);

// Deletes one file, as del does.
int DeleteFile(const std::string& path);

}  // namespace posix_builtins
