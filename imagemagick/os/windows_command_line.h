// How the adapter writes a Windows program's command line: plain text, so
// that it is the same, and tested, on every system.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One argument as CommandLineToArgvW (and the C runtime) reads it back:
// quoted when it is empty or holds a blank or a double quote, a quote
// escaped, and the backslashes before a quote (or the closing one) doubled.
// UTF-8 in, UTF-8 out: the characters that matter are all ASCII.
std::string WindowsQuotedArgument(const std::string& argument);

// The words, each quoted as above, joined by single spaces.
std::string WindowsCommandLine(const std::vector<std::string>& words);

// The longest command line the adapter composes for a Windows program:
// CreateProcessW takes 32,767 UTF-16 units, and UTF-8 never counts fewer.
inline constexpr std::size_t kWindowsLongestCommandLine = 30000;
