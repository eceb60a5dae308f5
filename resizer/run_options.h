// The command line: the words that stand alone (--help, --version,
// --desktop-launcher), the options for one run and the items they apply to.
// Plain text in, plain values out; nothing here runs or prints anything.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the copies of one run get besides the settings. The defaults add
// nothing: every command is then as it always was.
struct CopyOptions {
  std::string box;               // the box edge for this run, as decimal text; "" keeps the setting
  std::uint64_t most_bytes = 0;  // each copy at most this many bytes; 0: no limit
  bool no_metadata = false;      // copies without their source's EXIF, XMP, IPTC, comments
};

enum class CommandLineAction {
  kMenu,            // no arguments at all
  kHelp,            // --help or -h, alone
  kVersion,         // --version, alone
  kPlaceLauncher,   // --desktop-launcher, alone
  kRemoveLauncher,  // --desktop-launcher --remove
  kResize,          // items, with any options
  kRefuse,          // `problem` says what is wrong; nothing may be made
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::kMenu;
  std::vector<std::string> items;  // files and folders, in the order given
  CopyOptions options;
  std::string problem;             // for kRefuse: one line, without the program's name
};

// Reads the arguments after the program's name. Options may stand anywhere
// before "--"; every word after it is an item, and so is every word before
// it that does not start with "-" (a desktop hands over absolute paths, so a
// drop is never read as an option). `program` names the program in hints.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments, const std::string& program);

// The box edge from a --box value: its decimal text when it is a whole number
// from 1 to 65535 (as the menu's size), "" when it is none.
std::string BoxOption(const std::string& value);

// The byte count of an --under value: a number (whole or with a decimal
// point) followed by KB, MB (1000 and 1,000,000 bytes), KiB, MiB or nothing
// (bytes), in any case; 0 when it is none, is 0 or is beyond kMostUnderBytes.
std::uint64_t UnderOption(const std::string& value);

// No copy is that large; a larger limit is a typing slip.
constexpr std::uint64_t kMostUnderBytes = 1000000000000ULL;  // 1,000,000 MB
