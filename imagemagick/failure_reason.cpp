/*
 * Turns ImageMagick's error text into a short reason by looking for known phrases,
 * case-insensitively, in a fixed order. The first match wins, and kDamaged is the answer when
 * nothing else matches.
 */
#include "failure_reason.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace {

std::string Lowered(const std::string& text) {
  std::string lowered;
  std::transform(text.begin(), text.end(), std::back_inserter(lowered),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

bool Mentions(const std::string& text, std::initializer_list<const char*> phrases) {
  return std::any_of(phrases.begin(), phrases.end(), [&text](const char* phrase) {
    return text.find(phrase) != std::string::npos;
  });
}

}  // namespace

bool MentionsDamage(const std::string& imagemagick_errors) {
  return Mentions(Lowered(imagemagick_errors), {"corrupt", "premature end", "truncated"});
}

std::string FailureReason(const std::string& imagemagick_errors, std::uintmax_t source_size) {
  const std::string said = Lowered(imagemagick_errors);
  // Write failures are checked first, since they say nothing about the source.
  if (Mentions(said, {"no space left", "disk full", "quota exceeded"})) {
    return "the disk is full: the copy could not be written";
  }
  if (Mentions(said, {"unable to write blob"})) return "the copy could not be written";
  if (Mentions(said, {"permission denied"})) return "cannot be read (permission denied)";
  // An empty source is reported as such before the size and format phrases are looked at, so
  // "improper image header" on a zero-byte file still reads "empty file".
  if (source_size == 0) return "empty file";
  if (Mentions(said, {"exceeds limit", "resources exhausted", "memory allocation failed",
                      "too large", "resource limit"})) {
    return kTooLarge;
  }
  if (Mentions(said, {"security policy"})) {
    return "ImageMagick's security policy here does not allow this format";
  }
  if (Mentions(said, {"no decode delegate", "improper image header"})) return "not an image";
  return kDamaged;
}
