#include "tool_arguments.h"

#include <cctype>

#include "imagemagick_names.h"

namespace {

std::optional<long> ParseEdge(const std::string& digits) {
  if (digits.empty() || digits.size() > 6) return std::nullopt;
  for (const char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  const long edge = std::stol(digits);
  if (edge < 1) return std::nullopt;
  return edge;
}

}  // namespace

std::string NameAsGiven(const std::string& name) {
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
  if (args.size() != 6 || args[1] != "-filter" || args[3] != "-resize") return std::nullopt;
  // An empty name (a script's empty variable) is still a file item: "no such file".
  if (args[5].empty()) return std::nullopt;
  const std::optional<Box> box = ParseBox(args[4]);
  if (!box) return std::nullopt;
  return FileRequest{args[0], args[2], *box, UndoubledPercentSigns(args[5])};
}

std::optional<FolderRequest> ParseMogrifyArguments(const std::vector<std::string>& args) {
  if (args.size() != 7 || args[0] != "-format" || args[1] != "jpg" || args[2] != "-resize" ||
      args[4] != "-path" || args[6] != "*.*" || args[5].empty()) {
    return std::nullopt;
  }
  const std::optional<Box> box = ParseBox(args[3]);
  if (!box) return std::nullopt;
  return FolderRequest{*box, args[5]};
}
