#include "commands.h"

std::string QuotedWord(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string OutputPath(const std::string& item, const std::string& output_size) {
  const std::size_t separator = item.find_last_of("\\/");
  const std::size_t name_start = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t dot = item.rfind('.');
  const bool cut = dot != std::string::npos && dot > name_start;
  return (cut ? item.substr(0, dot) : item) + "_" + output_size + ".jpg";
}

std::string FileCommand(const std::string& install_dir, const std::string& item,
                        const std::string& output_size, const std::string& bounding_box) {
  return install_dir + "convert.exe " + QuotedWord(item) + " -filter catrom -resize " +
         bounding_box + " " + QuotedWord(OutputPath(item, output_size));
}

std::string SubfolderCommand(const std::string& output_folder) {
  return "mkdir " + output_folder;
}

std::string FolderCommand(const std::string& install_dir, const std::string& bounding_box,
                          const std::string& output_folder) {
  return install_dir + "mogrify -format jpg -resize " + bounding_box + " -path " +
         output_folder + " *.*";
}
