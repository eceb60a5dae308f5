/*
 * Turns the program's arguments into a CommandLine. That is one of: a single help, version or
 * launcher word; the launcher-removal pair; or a list of items with --no-metadata, --box and
 * --under options. ParseCommandLine walks the arguments once and passes each option word to
 * TakeOption, which may consume the next argument as its value by advancing the shared index. The
 * first problem ends the parse with a refused CommandLine.
 */
#include "run_options.h"

#include <cctype>

#include "console_text.h"

namespace {

// Why an --under value is no size; "" when it is one.
std::string UnderProblem(const std::string& value, std::uint64_t& bytes) {
  bytes = 0;
  std::size_t i = 0;
  std::uint64_t whole = 0;
  std::size_t whole_digits = 0;
  for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
    // Only leading zeros may follow once the number is past any limit.
    if (whole <= kMostUnderBytes) whole = whole * 10 + static_cast<std::uint64_t>(value[i] - '0');
    ++whole_digits;
  }
  std::uint64_t fraction = 0;
  std::uint64_t fraction_scale = 1;
  std::size_t fraction_digits = 0;
  if (i < value.size() && value[i] == '.') {
    for (++i; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
      // Digits past the twelfth change no byte count of any unit here.
      if (fraction_digits++ < 12) {
        fraction = fraction * 10 + static_cast<std::uint64_t>(value[i] - '0');
        fraction_scale *= 10;
      }
    }
  }
  std::string unit;
  for (; i < value.size(); ++i) {
    unit += static_cast<char>(std::tolower(static_cast<unsigned char>(value[i])));
  }
  // Units are matched after lowercasing, so "1.5Mb" is read as 1.5MB. Anything else after the
  // number, a space included, leaves unit_bytes 0 and the value refused.
  const std::uint64_t unit_bytes = unit.empty()  ? 1
                                   : unit == "kb"  ? 1000
                                   : unit == "mb"  ? 1000000
                                   : unit == "kib" ? 1024
                                   : unit == "mib" ? 1048576
                                                   : 0;
  if (whole_digits + fraction_digits == 0 || unit_bytes == 0) {
    return "the size is a number with KB, MB, KiB or MiB, or a number of bytes, "
           "such as 300KB or 1.5MB";
  }
  if (whole > kMostUnderBytes) return "the size is too large (at most 1000000MB)";
  // Rounded down: a copy within the limit so counted is within the limit.
  bytes = whole * unit_bytes + fraction * unit_bytes / fraction_scale;
  if (bytes > kMostUnderBytes) {
    bytes = 0;
    return "the size is too large (at most 1000000MB)";
  }
  if (bytes == 0) return "the size must be at least 1 byte";
  return {};
}

// The words that do something of their own and so cannot go with others.
std::string StandAloneProblem(const std::string& word) {
  if (word == "--desktop-launcher") {
    return "--desktop-launcher stands alone, or with --remove after it";
  }
  if (word == "--remove") return "--remove goes only right after --desktop-launcher";
  return word + " stands alone, without files or options (for a file of that name, write ./" +
         word + ")";
}

bool IsStandAloneWord(const std::string& word) {
  return word == "--help" || word == "-h" || word == "--version" ||
         word == "--desktop-launcher" || word == "--remove";
}

// One option word, with its value taken from the next argument where it
// needs one. Returns the problem, "" when the option was taken.
std::string TakeOption(const std::vector<std::string>& arguments, std::size_t& i,
                       const std::string& program, CopyOptions& options) {
  const std::string& word = arguments[i];
  // "--box=1920" holds its value after the "="; without one, the value is the next argument, taken
  // even when it begins with "-".
  const std::size_t equals = word.find('=');
  const std::string name = word.substr(0, equals);
  const bool inline_value = equals != std::string::npos;
  if (name == "--no-metadata") {
    if (inline_value) return "--no-metadata takes no value";
    options.no_metadata = true;
    return {};
  }
  if (name != "--box" && name != "--under") {
    // Checked on the whole word, so "--help=x" is an unknown option, not a misplaced stand-alone
    // one.
    if (IsStandAloneWord(word)) return StandAloneProblem(word);
    const std::string shown = EscapedForConsole(word);
    return "unknown option " + shown + " (see " + program +
           " --help; for a file of that name, write ./" + shown + ")";
  }
  if (!inline_value && i + 1 == arguments.size()) {
    return name == "--box"
               ? "--box needs a value: a whole number from 1 to 65535, such as --box 1920"
               : "--under needs a value: a size such as --under 300KB or --under 1MB";
  }
  // ++i consumes the value argument, so the caller's loop skips it.
  const std::string value = inline_value ? word.substr(equals + 1) : arguments[++i];
  const std::string as_given = EscapedForConsole(inline_value ? word : name + " " + value);
  if (name == "--box") {
    options.box = BoxOption(value);
    return options.box.empty() ? as_given + ": the box is a whole number from 1 to 65535 (pixels)"
                               : std::string();
  }
  const std::string problem = UnderProblem(value, options.most_bytes);
  return problem.empty() ? problem : as_given + ": " + problem;
}

CommandLine Refused(const std::string& problem) {
  CommandLine line;
  line.action = CommandLineAction::kRefuse;
  line.problem = problem;
  return line;
}

}  // namespace

std::string BoxOption(const std::string& value) {
  // Only plain digits, at most ten; leading zeros fall away in the result, so "0800" gives "800".
  if (value.empty() || value.size() > 10) return {};
  unsigned long edge = 0;
  for (const char c : value) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    edge = edge * 10 + static_cast<unsigned long>(c - '0');
  }
  return edge >= 1 && edge <= 65535 ? std::to_string(edge) : std::string();
}

std::uint64_t UnderOption(const std::string& value) {
  std::uint64_t bytes = 0;
  // The problem is ignored because UnderProblem leaves bytes at 0 for every refused value, so 0
  // means no size.
  UnderProblem(value, bytes);
  return bytes;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             const std::string& program) {
  CommandLine line;
  // No arguments give the CommandLine's default action, which main handles in its kMenu case.
  if (arguments.empty()) return line;
  // Each alone, as always: a drop never hands over such words.
  if (arguments.size() == 1) {
    const std::string& only = arguments[0];
    if (only == "--help" || only == "-h") line.action = CommandLineAction::kHelp;
    if (only == "--version") line.action = CommandLineAction::kVersion;
    if (only == "--desktop-launcher") line.action = CommandLineAction::kPlaceLauncher;
    // A single word that is none of these, "--remove" included, goes on to the loop, where
    // "--remove" is refused as misplaced.
    if (line.action != CommandLineAction::kMenu) return line;
  }
  if (arguments.size() == 2 && arguments[0] == "--desktop-launcher" && arguments[1] == "--remove") {
    line.action = CommandLineAction::kRemoveLauncher;
    return line;
  }
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // An empty word, or one not starting with "-", is an item. After "--" every word is an item,
    // so "-- -x.jpg" names a file "-x.jpg".
    if (options_ended || word.empty() || word[0] != '-') {
      line.items.push_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else {
      const std::string problem = TakeOption(arguments, i, program, line.options);
      if (!problem.empty()) return Refused(problem);
    }
  }
  // Options alone, such as "--box 1920", are refused, since there is nothing to resize.
  if (line.items.empty()) {
    return Refused("no file or folder to resize: name them after the options, such as " +
                   program + " --box 1920 Holiday/");
  }
  line.action = CommandLineAction::kResize;
  return line;
}
