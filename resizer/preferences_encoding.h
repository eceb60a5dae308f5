// The encodings a preferences file comes in: as Pixshrink writes it (UTF-8),
// and as editors save it (Notepad's "Unicode" UTF-16 and its "ANSI").
#pragma once

#include <string>

// Whether `bytes` are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(const std::string& bytes);

// The file's text as UTF-8: UTF-8 with its byte-order mark dropped, UTF-16
// LE or BE after its byte-order mark, and anything that is no valid UTF-8
// read in the system's ANSI code page.
std::string PreferencesTextAsUtf8(const std::string& bytes);
