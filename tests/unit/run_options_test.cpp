/*
 * Tables the command-line parser's answer for each argument list: the action it picks, the items
 * left to resize, the box and byte limit it read, whether metadata is dropped, and the one-line
 * problem when it refuses. A refused list carries no items or options, and an empty problem means
 * the arguments were accepted. Two further tables check the --under size reader and the --box
 * reader on their own.
 */
#include <gtest/gtest.h>

#include "run_options.h"

namespace {

using Action = CommandLineAction;

// One row per argument list. The box is the text the parser keeps, with leading zeros gone ("0640"
// becomes "640"), and most_bytes stays zero when --under was not given.
struct Case {
  std::vector<std::string> arguments;
  Action action;
  std::vector<std::string> items;
  std::string box;
  std::uint64_t most_bytes;
  bool no_metadata;
  std::string problem;
};

TEST(RunOptionsCommandLine, TellsWhatToDoFromTheArguments) {
  // Worked cases: "300kib" is 300 × 1024 = 307200 bytes, a repeated --box keeps the last value,
  // and "--" ends the options so every later word, even another "--", is an item. A lone "-" is
  // refused as an unknown option. Control characters in an unknown option are shown as \x escapes
  // rather than written out raw.
  const Case cases[] = {
      {{}, Action::kMenu, {}, "", 0, false, ""},
      {{"--help"}, Action::kHelp, {}, "", 0, false, ""},
      {{"-h"}, Action::kHelp, {}, "", 0, false, ""},
      {{"--version"}, Action::kVersion, {}, "", 0, false, ""},
      {{"--desktop-launcher"}, Action::kPlaceLauncher, {}, "", 0, false, ""},
      {{"--desktop-launcher", "--remove"}, Action::kRemoveLauncher, {}, "", 0, false, ""},
      // Without options: every word an item, as always.
      {{"a.jpg", "", "Holiday/", "/abs/-x.jpg", "C:\\pics\\-b.jpg", "./--box"},
       Action::kResize, {"a.jpg", "", "Holiday/", "/abs/-x.jpg", "C:\\pics\\-b.jpg", "./--box"},
       "", 0, false, ""},
      {{"--box", "1920", "--under", "1MB", "--no-metadata", "Holiday/"}, Action::kResize,
       {"Holiday/"}, "1920", 1000000, true, ""},
      // Anywhere before "--", in any order; after it, all items.
      {{"a.jpg", "--no-metadata", "b", "--box=0640", "--under=300KB", "c"}, Action::kResize,
       {"a.jpg", "b", "c"}, "640", 300000, true, ""},
      {{"--under", "300kib", "--", "--box", "-h", "--"}, Action::kResize,
       {"--box", "-h", "--"}, "", 307200, false, ""},
      {{"--box", "800", "--box", "1920", "a"}, Action::kResize, {"a"}, "1920", 0, false, ""},
      {{"--", "--help"}, Action::kResize, {"--help"}, "", 0, false, ""},
      // Refused, with one line that says why.
      {{"--size", "800", "a.jpg"}, Action::kRefuse, {}, "", 0, false,
       "unknown option --size (see pixshrink --help; for a file of that name, write ./--size)"},
      {{"-x.jpg"}, Action::kRefuse, {}, "", 0, false,
       "unknown option -x.jpg (see pixshrink --help; for a file of that name, write ./-x.jpg)"},
      {{"a.jpg", "-"}, Action::kRefuse, {}, "", 0, false,
       "unknown option - (see pixshrink --help; for a file of that name, write ./-)"},
      {{"--bad\x1b]0;x\x07"}, Action::kRefuse, {}, "", 0, false,
       "unknown option --bad\\x1b]0;x\\x07 (see pixshrink --help; for a file of that name, "
       "write ./--bad\\x1b]0;x\\x07)"},
      {{"--box", "0", "a"}, Action::kRefuse, {}, "", 0, false,
       "--box 0: the box is a whole number from 1 to 65535 (pixels)"},
      {{"--box=65536", "a"}, Action::kRefuse, {}, "", 0, false,
       "--box=65536: the box is a whole number from 1 to 65535 (pixels)"},
      {{"a", "--box"}, Action::kRefuse, {}, "", 0, false,
       "--box needs a value: a whole number from 1 to 65535, such as --box 1920"},
      {{"a", "--under"}, Action::kRefuse, {}, "", 0, false,
       "--under needs a value: a size such as --under 300KB or --under 1MB"},
      {{"--under", "0", "a"}, Action::kRefuse, {}, "", 0, false,
       "--under 0: the size must be at least 1 byte"},
      {{"--under", "12XB", "a"}, Action::kRefuse, {}, "", 0, false,
       "--under 12XB: the size is a number with KB, MB, KiB or MiB, or a number of bytes, "
       "such as 300KB or 1.5MB"},
      {{"--no-metadata=yes", "a"}, Action::kRefuse, {}, "", 0, false,
       "--no-metadata takes no value"},
      {{"--help", "a.jpg"}, Action::kRefuse, {}, "", 0, false,
       "--help stands alone, without files or options (for a file of that name, write ./--help)"},
      {{"a.jpg", "-h"}, Action::kRefuse, {}, "", 0, false,
       "-h stands alone, without files or options (for a file of that name, write ./-h)"},
      {{"--desktop-launcher", "a"}, Action::kRefuse, {}, "", 0, false,
       "--desktop-launcher stands alone, or with --remove after it"},
      {{"--remove"}, Action::kRefuse, {}, "", 0, false,
       "--remove goes only right after --desktop-launcher"},
      // Options need something to work on; they never open the menu.
      {{"--no-metadata"}, Action::kRefuse, {}, "", 0, false,
       "no file or folder to resize: name them after the options, such as "
       "pixshrink --box 1920 Holiday/"},
      {{"--box", "1920", "--"}, Action::kRefuse, {}, "", 0, false,
       "no file or folder to resize: name them after the options, such as "
       "pixshrink --box 1920 Holiday/"},
  };
  for (const Case& c : cases) {
    // The program name given here is the one quoted in the hints, as in "see pixshrink --help".
    const CommandLine line = ParseCommandLine(c.arguments, "pixshrink");
    // The printed argument vector is attached to every failing check, so each failure names its
    // row.
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.items, c.items) << shown;
    EXPECT_EQ(line.options.box, c.box) << shown;
    EXPECT_EQ(line.options.most_bytes, c.most_bytes) << shown;
    EXPECT_EQ(line.options.no_metadata, c.no_metadata) << shown;
    EXPECT_EQ(line.problem, c.problem) << shown;
  }
}

TEST(UnderOption, ReadsDecimalAndBinaryUnitsInAnyCase) {
  // Decimal units are powers of 1000 and binary ones powers of 1024, in any letter case: "1.5kib"
  // is 1.5 × 1024 = 1536. Results round down, so "0.0015KB" (1.5 bytes) gives 1 and "0.0001KB"
  // gives 0. Zero also stands for any value that is empty, signed, spaced, in exponent or hex
  // form, in B or GB, or above kMostUnderBytes, which "1000000MB" reaches exactly.
  const std::pair<const char*, std::uint64_t> cases[] = {
      {"300KB", 300000},     {"300kb", 300000},    {"1MB", 1000000},   {"1mB", 1000000},
      {"1.5MB", 1500000},    {"0.3MB", 300000},    {".5KB", 500},      {"2.KB", 2000},
      {"300KiB", 307200},    {"1MiB", 1048576},    {"1.5kib", 1536},   {"123456", 123456},
      {"1", 1},              {"0.0015KB", 1},      {"1000000MB", kMostUnderBytes},
      // Rounded down, so that a copy counted within it is within it.
      {"0.3333KB", 333},
      {"0", 0},              {"0KB", 0},           {"0.0001KB", 0},    {"", 0},
      {"KB", 0},             {".", 0},             {"12XB", 0},        {"1 MB", 0},
      {"-1MB", 0},           {"+1MB", 0},          {"1e6", 0},         {"1.2.3KB", 0},
      {"1B", 0},             {"1GB", 0},           {"1000001MB", 0},
      {"99999999999999999999999", 0},              {"0x10", 0},
  };
  for (const auto& [value, bytes] : cases) EXPECT_EQ(UnderOption(value), bytes) << value;
}

TEST(BoxOption, IsAWholeNumberFrom1To65535) {
  // The number comes back as decimal text without leading zeros, or as an empty string when it is
  // outside 1 to 65535, signed, spaced, or too long for any integer.
  const std::pair<const char*, const char*> cases[] = {
      {"1", "1"},     {"1920", "1920"}, {"065535", "65535"}, {"0", ""},       {"65536", ""},
      {"", ""},       {"-5", ""},       {"+5", ""},          {"1920x1920", ""}, {"19 20", ""},
      {"99999999999999999999", ""},
  };
  for (const auto& [value, box] : cases) EXPECT_EQ(BoxOption(value), box) << value;
}

}  // namespace
