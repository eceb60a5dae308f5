/*
 * Reads, checks and writes the two settings. LoadPreferences reads at most kMostPreferencesBytes,
 * converts them to UTF-8 and lets PreferencesFromText take the first word as the size and the
 * second as the folder. Each is kept only when ValidSize or FolderNameProblem accepts it.
 * SavePreferences writes both back, one per line.
 */
#include "preferences.h"

#include <cctype>
#include <climits>
#include <fstream>
#include <iostream>
#include <sstream>

#include "../platform/platform.h"
#include "install_paths.h"
#include "preferences_encoding.h"
#include "windows_names.h"

namespace {

// A fixed set that does not change with the global locale, unlike std::isspace.
bool IsWhitespace(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}


}  // namespace

namespace {

bool ReadWordFromBuffer(std::istream& in, std::streambuf& buffer, std::string& word,
                        bool& too_long) {
  constexpr int kEnd = std::char_traits<char>::eof();
  // Works on the stream buffer: sgetc looks at a character without taking it, and snextc takes it
  // and looks at the next. That way the whitespace after a word stays unread.
  int c = buffer.sgetc();
  while (c != kEnd && IsWhitespace(c)) c = buffer.snextc();
  if (c == kEnd) {
    in.setstate(std::ios::eofbit | std::ios::failbit);
    return false;
  }
  word.clear();
  while (c != kEnd && !IsWhitespace(c)) {
    // Characters past kLongestWord are read and dropped, so a long word never grows the string.
    if (word.size() < kLongestWord) {
      word += static_cast<char>(c);
    } else {
      too_long = true;
    }
    c = buffer.snextc();
  }
  // A word that ends the input sets eofbit, so the next call fails at the good() check.
  if (c == kEnd) in.setstate(std::ios::eofbit);
  return true;
}

}  // namespace

bool ReadSettingsWord(std::istream& in, std::string& word, bool& too_long) {
  too_long = false;
  if (!in.good() || in.rdbuf() == nullptr) {
    in.setstate(std::ios::failbit);
    return false;
  }
  try {
    return ReadWordFromBuffer(in, *in.rdbuf(), word, too_long);
  } catch (...) {
    // A file buffer throws when the read itself fails (a folder, an I/O
    // error); that is the end of this stream, not of the program.
    in.setstate(std::ios::badbit);
    return false;
  }
}

int LeadingInteger(const std::string& word) {
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
  long long value = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    value = value * 10 + (word[i] - '0');
    // Saturates at INT_MAX + 1 so that long digit runs cannot overflow; negated, that is exactly
    // INT_MIN.
    if (value > INT_MAX) value = static_cast<long long>(INT_MAX) + 1;  // saturate
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  return static_cast<int>(value);
}

std::string ValidSize(const std::string& word) {
  const int value = LeadingInteger(word);
  // "0800" gives "800" and "12px" gives "12", since LeadingInteger stops at the first non-digit.
  // "0", "-5" and "70000" give "".
  return value >= 1 && value <= 65535 ? std::to_string(value) : "";
}

std::string FolderNameProblem(const std::string& word, bool cut_short) {
  // The checks run in this order, and the first rule broken is the one reported.
  if (word.empty()) return "the name is empty";
  if (cut_short || word.size() > kLongestWord) {
    return "the name is too long (at most " + std::to_string(kLongestWord) + " characters)";
  }
  if (word == ".") return ". is the dropped folder itself, not a folder in it";
  if (word == "..") return ".. is the folder above the dropped folder, not a folder in it";
  // ImageMagick reads a leading @ as a list of names and - as an option.
  if (word.front() == '@') {
    return "the name may not begin with @ (ImageMagick reads it as a list of file names)";
  }
  if (word.front() == '-') {
    return "the name may not begin with - (ImageMagick takes it for an option)";
  }
  // , ; = separate words for the Windows interpreter, as a space does.
  const std::string forbidden = "\\/:*?\"<>|%!^&,;=";
  for (const char c : word) {
    if (static_cast<unsigned char>(c) < 32) {
      return "the name holds a control character";
    }
    if (forbidden.find(c) != std::string::npos) {
      return std::string("the name holds ") + c +
             ", and no folder name may hold any of \\ / : * ? \" < > | % ! ^ & , ; =";
    }
  }
  if (word.back() == '.') return "the name may not end with a dot (Windows drops it)";
  if (!WindowsDeviceName(word).empty()) {
    return word + " is a Windows device name (CON, PRN, AUX, NUL, COM1-9 and LPT1-9, also "
           "with an extension)";
  }
  return {};
}

bool IsValidFolderName(const std::string& word) {
  return FolderNameProblem(word, false).empty();
}

std::string BoundingBox(const std::string& output_size) {
  return output_size + "x" + output_size;
}

Preferences PreferencesFromText(std::istream& in) {
  Preferences preferences;
  // A byte-order mark left by an editor is no part of the size.
  const std::istream::pos_type start = in.tellg();
  char mark[3] = {};
  // A read of fewer than three bytes, or of other bytes, means there is no mark. The state is
  // cleared, since a short read sets failbit, and the stream goes back to where it started.
  if (!in.read(mark, sizeof mark) || std::string(mark, sizeof mark) != "\xEF\xBB\xBF") {
    in.clear();
    in.seekg(start);
  }
  std::string word;
  bool too_long = false;
  // The size is checked and then stored in ValidSize's form. The folder is always the second word,
  // even when the first word was refused.
  if (ReadSettingsWord(in, word, too_long) && !too_long && !ValidSize(word).empty()) {
    preferences.OutputSize = ValidSize(word);
  }
  if (ReadSettingsWord(in, word, too_long) && !too_long && IsValidFolderName(word)) {
    preferences.OutputFolder = word;
  }
  return preferences;
}

Preferences LoadPreferences() {
  std::ifstream file(platform::HostPathToRead(PreferencesFile), std::ios::binary);
  if (!file) return Preferences{};
  // Two short words; what lies beyond the first MiB is never a setting.
  std::string bytes(kMostPreferencesBytes, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // gcount shrinks the buffer to the bytes actually read, as for a file shorter than the limit.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  std::istringstream text(PreferencesTextAsUtf8(bytes));
  return PreferencesFromText(text);
}

bool SavePreferences(const Preferences& preferences) {
  const std::string path = platform::HostPath(PreferencesFile);
  // Marked so by its owner: kept as it is, as an editor would keep it.
  if (platform::IsReadOnlyFile(path)) {
    std::cout << "Preferences not saved: " << path << " is read-only" << std::endl;
    return false;
  }
  std::string error;
  // One line per setting, in the order PreferencesFromText reads them.
  const bool saved = platform::ReplaceFileWithText(
      path, preferences.OutputSize + "\n" + preferences.OutputFolder + "\n", error);
  if (saved) {
    std::cout << "Preferences updated." << std::endl;
  } else {
    std::cout << "Preferences not saved: cannot write " << path << " (" << error << ")"
              << std::endl;
  }
  return saved;
}
