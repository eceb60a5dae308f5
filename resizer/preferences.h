// The two persisted settings, their file format and their rules.
#pragma once

#include <istream>
#include <string>

struct Preferences {
  std::string OutputSize = "800";       // edge of the square box, in pixels
  std::string OutputFolder = "resized"; // subfolder for folder items
};

// A preferences file is read up to here.
constexpr std::size_t kMostPreferencesBytes = 1 << 20;

// Longer words are no valid size or folder name, and are never held whole.
constexpr std::size_t kLongestWord = 255;

// Reads one word: skips whitespace (space, \t, \n, \v, \f, \r), then takes
// everything up to the next whitespace or the end; the whitespace stays
// unread. False when only whitespace was left. A word longer than
// kLongestWord is consumed whole but kept cut short, with `too_long` set.
bool ReadSettingsWord(std::istream& in, std::string& word, bool& too_long);

// The value of a word as the size question shows it: an optional sign, then
// the leading digits; 0 when there are none. Clamped to the int range.
int LeadingInteger(const std::string& word);

// The size as stored: the decimal value of `word` when it is 1 to 65535 (the
// largest JPEG edge), "" when it is none.
std::string ValidSize(const std::string& word);

// Which rule `word` breaks as a folder name, said to the user after
// "Directory not changed: "; "" when it is one plain folder name, safe in an
// unquoted command word on every system. `cut_short`: the word as ReadSettingsWord
// kept it, too long.
std::string FolderNameProblem(const std::string& word, bool cut_short);
bool IsValidFolderName(const std::string& word);

std::string BoundingBox(const std::string& output_size);

// The settings in a preferences text; a missing or invalid word keeps its default.
Preferences PreferencesFromText(std::istream& in);

// Reads PreferencesFile, in any encoding of preferences_encoding.h; never
// fails and never prints.
Preferences LoadPreferences();

// Writes both settings to PreferencesFile as UTF-8 without ever truncating
// the old file, and says on standard output whether that worked. A file
// marked read-only is left as it is.
bool SavePreferences(const Preferences& preferences);
