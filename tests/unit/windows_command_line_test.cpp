#include "windows_command_line.h"

#include <gtest/gtest.h>

namespace {

// The words of a command line as CommandLineToArgvW documents its reading:
// blanks outside quotes part words, 2N backslashes before a quote give N and
// the quote groups, 2N+1 give N and a literal quote, other backslashes stay.
std::vector<std::string> ReadBackAsWindowsDoes(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  std::size_t backslashes = 0;
  for (const char c : line) {
    if (c == '\\') {
      ++backslashes;
      in_word = true;
      continue;
    }
    if (c == '"') {
      word.append(backslashes / 2, '\\');
      if (backslashes % 2 == 1) {
        word += '"';
      } else {
        quoted = !quoted;
      }
      backslashes = 0;
      in_word = true;
      continue;
    }
    word.append(backslashes, '\\');
    backslashes = 0;
    if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  word.append(backslashes, '\\');
  if (in_word) words.push_back(word);
  return words;
}

TEST(WindowsQuotedArgument, QuotesOnlyWhatNeedsItAndEscapesQuotes) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain.jpg", "plain.jpg"},
      {"C:\\pics\\a.jpg", "C:\\pics\\a.jpg"},  // backslashes without a quote stay
      {"C:\\pics\\", "C:\\pics\\"},            // unquoted: nothing to double
      {"", "\"\""},
      {"my photo.jpg", "\"my photo.jpg\""},
      {"tab\there", "\"tab\there\""},
      {"x \"q\".png", "\"x \\\"q\\\".png\""},
      {"C:\\my pics\\", "\"C:\\my pics\\\\\""},  // doubled before the closing quote
      {"a\\\"b", "\"a\\\\\\\"b\""},              // one backslash before a quote: three
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},        // two: five
      {"a\\b c", "\"a\\b c\""},
      {"\xce\xa9mega 1.jpg", "\"\xce\xa9mega 1.jpg\""},
      {"%OS%.jpg", "%OS%.jpg"},  // nothing expands: no interpreter reads it
  };
  for (const auto& [argument, quoted] : cases) {
    EXPECT_EQ(WindowsQuotedArgument(argument), quoted) << argument;
  }
}

TEST(WindowsCommandLine, EveryWordComesBackAsItWas) {
  const std::vector<std::string> words = {
      "C:\\Program Files\\ImageMagick-7.0.8-Q16\\magick.exe",
      "convert",
      "",
      "C:\\h\\x \"q\".png[0]",
      "C:\\trailing\\",
      "C:\\trailing space\\",
      "\\\\server\\share\\a b\\\\",
      "\"",
      "\\\"",
      "a\tb",
      "\xe6\x97\xa5\xe6\x9c\xac \xd0\xa4\xd0\xbe\xd1\x82\xd0\xbe.jpg",
      "-define",
      "jpeg:size=1000x750",
  };
  const std::string line = WindowsCommandLine(words);
  EXPECT_EQ(ReadBackAsWindowsDoes(line), words) << line;
  EXPECT_EQ(WindowsCommandLine({"a", "b c"}), "a \"b c\"");
}

}  // namespace
