// What must hold for any input at all, checked by the fuzz targets and, for
// the inputs kept in regressions/, by the unit tests.
#pragma once

#include <string>

// The settings read from any file text are valid ones. "" when all holds,
// else what went wrong.
std::string CheckPreferencesText(const std::string& text);

// Any dropped name comes back from the composed command as the very word
// handed to ImageMagick, and no text makes the interpreter's parsing or path
// mapping misbehave.
std::string CheckCommandLine(const std::string& text);

// Any file's bytes read as an image header give no size or a sane one, and
// the reduced decode size for it is never larger than half the image.
std::string CheckImageHeader(const std::string& bytes);

// Any file name (any bytes) is shown on the console without a control
// character, fitted to a width it keeps; its case folding is stable; and any
// file's first bytes have a kind.
std::string CheckFileName(const std::string& bytes);
