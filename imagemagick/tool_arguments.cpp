/*
 * Recognises the two exact argument lists that Pixshrink passes to convert and mogrify, and reads
 * them back into requests. A list that differs in count, fixed word, box or sharing options yields
 * nothing. Both parsers check fixed positions first, then hand the optional sharing span to one
 * shared reader and the geometry to ParseBox.
 */
#include "tool_arguments.h"

#include <cctype>

#include "imagemagick_names.h"

namespace {

// Six digits at most keep stol within long. A sign, a space or a '+' fails the digit check, and
// zero is refused.
std::optional<long> ParseEdge(const std::string& digits) {
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  for (const char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const long edge = std::stol(digits);
  if (edge < 1) return std::nullopt;
  return edge;
}

// The sharing options at args[first...]: how many arguments they take, or
// nothing when what is there is not exactly them.
std::optional<std::size_t> ParseSharing(const std::vector<std::string>& args, std::size_t first,
                                        std::size_t end, SharingOptions& sharing) {
  std::size_t at = first;
  // at + 1 < end keeps the define's value inside the span, so it is never taken from the target
  // after it.
  if (at + 1 < end && args[at] == "-define") {
    const std::optional<std::uintmax_t> limit = ParseSizeLimit(args[at + 1]);
    if (!limit) return std::nullopt;
    sharing.size_limit = *limit;
    at += 2;
  }
  if (at < end && args[at] == "-strip") {
    sharing.strip = true;
    ++at;
  }
  // Anything left over is an unknown option or the wrong order (for example -strip before
  // -define), so the whole list is refused.
  if (at != end) return std::nullopt;
  return at - first;
}

}  // namespace

std::optional<std::uintmax_t> ParseSizeLimit(const std::string& define) {
  const std::string prefix = "jpeg:extent=";
  if (define.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  const std::string digits = define.substr(prefix.size());
  // Up to 15 digits: far beyond any file, and never beyond the type.
  if (digits.empty() || digits.size() > 15) return std::nullopt;
  std::uintmax_t bytes = 0;
  for (const char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    bytes = bytes * 10 + static_cast<std::uintmax_t>(c - '0');
  }
  if (bytes == 0) return std::nullopt;
  return bytes;
}

std::string NameAsGiven(const std::string& name) {
  // Only a name longer than "./" is cut, and only when the rest would read as ImageMagick syntax;
  // "./photo.jpg" stays as it is.
  if (name.size() < 3 || name.compare(0, 2, "./") != 0) return name;
  const std::string given = name.substr(2);
  return ReadsAsImageMagickSyntax(given) ? given : name;
}

std::optional<Box> ParseBox(const std::string& geometry) {
  const std::size_t x = geometry.find('x');
  if (x == std::string::npos) return std::nullopt;
  const std::optional<long> width = ParseEdge(geometry.substr(0, x));
  const std::optional<long> height = ParseEdge(geometry.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return Box{*width, *height};
}

std::optional<FileRequest> ParseConvertArguments(const std::vector<std::string>& args) {
  // Six to nine arguments: source, -filter, its name, -resize, the box, zero to three sharing
  // words, then the target. The sharing span runs from args[5] up to the last.
  if (args.size() < 6 || args.size() > 9 || args[1] != "-filter" || args[3] != "-resize") {
    return std::nullopt;
  }
  SharingOptions sharing;
  if (!ParseSharing(args, 5, args.size() - 1, sharing)) return std::nullopt;
  // An empty name (a script's empty variable) is still a file item: "no such file".
  if (args.back().empty()) return std::nullopt;
  const std::optional<Box> box = ParseBox(args[4]);
  if (!box) return std::nullopt;
  return FileRequest{args[0], args[2], *box, UndoubledPercentSigns(args.back()), sharing};
}

std::optional<FolderRequest> ParseMogrifyArguments(const std::vector<std::string>& args) {
  if (args.size() < 7 || args.size() > 10 || args[0] != "-format" || args[1] != "jpg" ||
      args[2] != "-resize") {
    return std::nullopt;
  }
  SharingOptions sharing;
  // The last three are -path, the folder and the pattern, so the sharing span is args[4] up to
  // them; ten arguments leave 4 to 6 for -define, its value and -strip.
  const std::size_t path = args.size() - 3;
  if (!ParseSharing(args, 4, path, sharing) || args[path] != "-path" || args[path + 2] != "*.*" ||
      args[path + 1].empty()) {
    return std::nullopt;
  }
  const std::optional<Box> box = ParseBox(args[3]);
  if (!box) return std::nullopt;
  return FolderRequest{*box, args[path + 1], sharing};
}
