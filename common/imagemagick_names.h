// How ImageMagick reads a name on its command line, in one place for the
// commands that Pixshrink composes and for the adapter that takes them.
#pragma once

#include <string>

// Whether ImageMagick would read a relative `name` as something other than a
// file's name: an option ("-x"), a list of names ("@x") or a format prefix
// ("png:x", a colon before any folder separator).
bool ReadsAsImageMagickSyntax(const std::string& name);

// ImageMagick fills in %d and the like in an output name; "%%" is one "%".
std::string DoubledPercentSigns(const std::string& name);
// The name again from its doubled form: each "%%" is one "%".
std::string UndoubledPercentSigns(const std::string& name);
