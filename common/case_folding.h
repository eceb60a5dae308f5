// Names compared as FAT, exFAT and NTFS compare them: ignoring case, beyond
// ASCII too (Äpfel and äpfel, Ω and ω are one name on a memory card).
#pragma once

#include <string>

// `utf8` with every letter replaced by its Unicode case folding (full
// folding: "ß" becomes "ss"), for ASCII, Latin-1, Latin Extended-A and
// Additional, Greek, Cyrillic, Armenian and the full-width Latin letters.
// Bytes that are not UTF-8 stay as they are.
std::string CaseFolded(const std::string& utf8);

// `text` with the ASCII letters A-Z lowered and every other byte kept: how
// the Windows interpreter compares command words and variable names.
std::string AsciiLowercase(std::string text);
