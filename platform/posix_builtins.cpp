/*
 * Runs the Windows interpreter's built-in commands itself instead of through a shell. RunBuiltin
 * dispatches on the lower-cased command word: md/mkdir, copy and del/erase go to the file
 * functions, and set, pause and cls are handled here. set reads the process environment, adds
 * USERNAME when it is missing, and prints the matching variables sorted without regard to case.
 * pause and cls touch the terminal only when the matching stream is one.
 */
#include "posix_builtins.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <utility>

#include "case_folding.h"
#include "posix_file_builtins.h"
#include "posix_terminal.h"

extern char** environ;

namespace posix_builtins {

namespace {

std::string LoginName() {
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr ? entry->pw_name : "";
}

// Prints the variables whose names start with `prefix`, ignoring case.
int ShowVariables(const std::string& prefix, std::ostream& out) {
  std::vector<std::pair<std::string, std::string>> variables;
  bool has_username = false;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    variables.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    has_username = has_username || AsciiLowercase(variables.back().first) == "username";
  }
  // When no name matches "username" in any case, one is added from the password entry of the
  // effective user, so `set username` still finds it; an unknown uid gives an empty value.
  if (!has_username) variables.emplace_back("USERNAME", LoginName());
  // Names are compared lower-cased, so "HOME" sorts before "Path" ("home" < "path"); the order of
  // names that differ only in case is unspecified, since std::sort is not stable.
  std::sort(variables.begin(), variables.end(), [](const auto& a, const auto& b) {
    return AsciiLowercase(a.first) < AsciiLowercase(b.first);
  });

  const std::string wanted = AsciiLowercase(prefix);
  bool any = false;
  for (const auto& [name, value] : variables) {
    // An empty prefix matches every name, so a bare `set` lists them all; "us" matches both "USER"
    // and "USERNAME".
    if (AsciiLowercase(name).compare(0, wanted.size(), wanted) != 0) continue;
    out << name << '=' << value << '\n';
    any = true;
  }
  out.flush();
  if (!any) {
    Complain("Environment variable " + prefix + " not defined");
    return 1;
  }
  return 0;
}

int Pause(std::ostream& out) {
  out << "Press any key to continue . . . " << std::flush;
  if (posix_terminal::StandardInputIsTerminal()) {
    int second = -1;
    // Any second code of a two-part key is dropped here rather than kept for a later read; input
    // that is not a terminal is not read at all, so scripted keys stay for the program.
    posix_terminal::ReadTerminalKey(second);
  }
  out << std::endl;
  return 0;
}

int ClearScreen(std::ostream& out) {
  // Moves the cursor home, then erases the screen and the scrollback; redirected output gets no
  // escape bytes.
  if (posix_terminal::StandardOutputIsTerminal()) out << "\033[H\033[2J\033[3J" << std::flush;
  return 0;
}

}  // namespace

bool RunBuiltin(const std::string& name, const std::vector<std::string>& args,
                const std::vector<std::string>& shown_args, std::ostream& out,
                int& status) {
  if (name == "mkdir" || name == "md") {
    if (args.empty()) {
      Complain("The syntax of the command is incorrect.");
      status = 1;
      return true;
    }
    status = 0;
    // Every folder is tried even after one fails, and the status becomes 1 if any fails;
    // `shown_args` must be as long as `args`.
    for (std::size_t i = 0; i < args.size(); ++i) {
      status |= MakeFolder(args[i], shown_args[i]);
    }
  } else if (name == "copy") {
    if (args.size() != 2) {
      Complain("The syntax of the command is incorrect.");
      status = 1;
    } else {
      status = CopyFile(args[0], args[1], out);
    }
  } else if (name == "del" || name == "erase") {
    status = 0;
    for (const std::string& path : args) status |= DeleteFile(path);
  } else if (name == "set") {
    status = ShowVariables(args.empty() ? "" : args[0], out);
  } else if (name == "pause") {
    status = Pause(out);
  } else if (name == "cls") {
    status = ClearScreen(out);
  } else {
    // `status` is left untouched when the name is not a built-in.
    return false;
  }
  return true;
}

}  // namespace posix_builtins
