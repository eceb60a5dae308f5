// The mark that every copy carries: a JPEG comment of its own. A file with
// a copy's name that lacks it is the user's, and no copy ever replaces it.
#pragma once

#include <istream>

// The comment text. No "%": ImageMagick fills in escapes in what it is given.
extern const char kCopyMark[];

// Whether `in` holds a JPEG with the mark among its header segments (before
// the image data).
bool HoldsCopyMark(std::istream& in);
