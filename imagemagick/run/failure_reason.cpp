#include "failure_reason.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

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

bool MentionsTimeLimit(const std::string& imagemagick_errors) {
  return Mentions(Squeezed(imagemagick_errors), {"time limit exceeded", "TimeLimitExceeded"});
}

namespace {

// A message without the name it quotes (`NAME'), so that a file called
// "truncated.jpg" or "profile.jpg" says nothing by its name.
std::string WithoutQuotedName(const std::string& line) {
  const std::size_t open = line.find('`');
  const std::size_t close = line.rfind('\'');
  if (open == std::string::npos || close == std::string::npos || close < open) return line;
  return line.substr(0, open) + line.substr(close + 1);
}

bool LineMentionsDamage(const std::string& line) {
  const std::string said = Squeezed(WithoutQuotedName(line));
  return Mentions(said, {"corrupt", "premature end", "truncated", "insufficient image data",
                         "unexpected end of file", "unexpected end-of-file"}) &&
         !Mentions(said, {"profile", "exif", "xmp", "iptc", "8bim"});
}

// ImageMagick reads some formats through a helper program (SVG through
// Inkscape or rsvg-convert); when there is none, the file that it was to
// write ("magick-XXXX" in the temporary folder) is missing, or the command
// could not be run at all.
bool HelperProgramMissing(const std::string& errors) {
  const std::string said = Squeezed(errors);
  if (Mentions(said, {"failed to execute command", "FailedToExecuteCommand"})) return true;
  std::size_t at = 0;
  while ((at = errors.find("unable to open ", at)) != std::string::npos) {
    const std::size_t open = errors.find('`', at);
    const std::size_t close = open == std::string::npos ? open : errors.find('\'', open);
    at += 1;
    if (close == std::string::npos) break;
    const std::string name = errors.substr(open + 1, close - open - 1);
    const std::size_t slash = name.find_last_of("/\\");
    const std::string base = name.substr(slash == std::string::npos ? 0 : slash + 1);
    // ImageMagick's own names have no extension; a source's usually has one.
    if (base.compare(0, 7, "magick-") == 0 && base.find('.') == std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::string ImageMagickNotRunning(int status, const std::string& imagemagick_errors) {
  // 126 and 127: POSIX's "cannot be executed" and "not found", which the
  // dynamic loader gives for a library it cannot load too. Windows' loader
  // ends the process with an NTSTATUS: a DLL or one of its entries not found,
  // a DLL whose start failed, a program for another machine.
  const unsigned code = static_cast<unsigned>(status);
  const bool not_loaded = status == 126 || status == 127 || code == 0xC0000135u ||
                          code == 0xC0000139u || code == 0xC0000142u || code == 0xC000007Bu ||
                          Mentions(Squeezed(imagemagick_errors),
                                   {"error while loading shared libraries"});
  if (!not_loaded) return {};
  // Its first line says which program and library; the rest repeats it.
  const std::size_t start = imagemagick_errors.find_first_not_of(" \t\r\n");
  std::string said = start == std::string::npos ? std::string() : imagemagick_errors.substr(start);
  said = said.substr(0, said.find_first_of("\r\n"));
  if (said.size() > 300) said = said.substr(0, 300) + "...";
  return "ImageMagick could not run: " +
         (said.empty() ? "exit status " + std::to_string(status) : said);
}

bool MentionsDamage(const std::string& imagemagick_errors) {
  std::size_t start = 0;
  while (start < imagemagick_errors.size()) {
    std::size_t end = imagemagick_errors.find('\n', start);
    if (end == std::string::npos) end = imagemagick_errors.size();
    if (LineMentionsDamage(imagemagick_errors.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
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
  if (HelperProgramMissing(imagemagick_errors)) return kNoReader;
  if (Mentions(said, {"no decode delegate", "NoDecodeDelegateForThisImageFormat",
                      "unrecognized image format", "UnrecognizedImageFormat"})) {
    return kFormatUnknownHere;
  }
  if (Mentions(said, {"improper image header", "ImproperImageHeader"})) return kNotAnImage;
  return kDamaged;
}
