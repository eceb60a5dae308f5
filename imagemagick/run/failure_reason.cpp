#include "failure_reason.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

// Lower case without blanks, so that a phrase and its tag read the same:
// "Corrupt image" and "CorruptImage" both become "corruptimage".
std::string Squeezed(const std::string& text) {
  std::string squeezed;
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (!std::isspace(byte) && c != '-' && c != '_') {
      squeezed += static_cast<char>(std::tolower(byte));
    }
  }
  return squeezed;
}

bool Mentions(const std::string& text, std::initializer_list<const char*> phrases) {
  return std::any_of(phrases.begin(), phrases.end(), [&text](const char* phrase) {
    return text.find(Squeezed(phrase)) != std::string::npos;
  });
}

}  // namespace

bool MentionsDamage(const std::string& imagemagick_errors) {
  return Mentions(Squeezed(imagemagick_errors),
                  {"corrupt", "premature end", "truncated", "insufficient image data",
                   "unexpected end of file", "unexpected end-of-file"});
}

std::string FailureReason(const std::string& imagemagick_errors, std::uintmax_t source_size) {
  const std::string said = Squeezed(imagemagick_errors);
  if (Mentions(said, {"no space left", "disk full", "quota exceeded"})) {
    return "the disk is full: the copy could not be written";
  }
  if (Mentions(said, {"unable to write blob", "unable to open blob for writing"})) {
    return "the copy could not be written";
  }
  if (Mentions(said, {"permission denied"})) return "cannot be read (permission denied)";
  if (source_size == 0) return "empty file";
  if (Mentions(said, {"exceeds limit", "width or height exceeds limit", "resources exhausted",
                      "cache resources exhausted", "memory allocation failed", "too large",
                      "resource limit", "ResourceLimitError", "ResourceLimitFatalError"})) {
    return kTooLarge;
  }
  if (Mentions(said, {"security policy", "not authorized", "NotAuthorized"})) {
    // A helper program refused (the adapter's policy runs none): the
    // ImageMagick here has no reader of its own for the format.
    return Mentions(said, {"error/delegate.c"}) ? kNoReader : kRefusedByPolicy;
  }
  if (Mentions(said, {"delegate failed", "DelegateFailed", "delegate library support not built",
                      "no delegate for this image format", "NoDelegateForThisImageFormat"})) {
    return kNoReader;
  }
  if (Mentions(said, {"no decode delegate", "NoDecodeDelegateForThisImageFormat",
                      "improper image header", "ImproperImageHeader",
                      "unrecognized image format", "UnrecognizedImageFormat"})) {
    return kNotAnImage;
  }
  return kDamaged;
}
