/*
 * Builds Windows command-line text from argument words, quoting each so the C runtime reads the
 * same words back.
 */
#include "windows_command_line.h"

std::string WindowsQuotedArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Example: a\\"b, with two backslashes before the quote, gets five backslashes and then the
    // quote.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  // Trailing backslashes are doubled because the closing quote follows them.
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

std::string WindowsCommandLine(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty()) line += ' ';
    line += WindowsQuotedArgument(word);
  }
  return line;
}
