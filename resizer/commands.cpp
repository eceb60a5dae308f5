/*
 * Builds the text of the convert, mkdir and mogrify command lines and the keys that tell copy
 * paths apart. For a file item, CopyPathAsCommandWrites gives the wanted copy path,
 * ClaimOutputPath swaps it for a free one when its PathKey is taken, and FileCommandWithCopyPath
 * writes the command around it. The same PlainImageMagickPath prefix goes into both the item and
 * its copy.
 */
#include "commands.h"

#include <cctype>
#include <vector>

#include "copy_names.h"
#include "imagemagick_names.h"

std::string QuotedWord(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    // Each quote is doubled: a"b becomes "a""b".
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
}

std::string OutputPath(const std::string& item, const std::string& output_size) {
  const std::size_t separator = item.find_last_of("\\/");
  const std::size_t name_start = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t dot = item.rfind('.');
  // The dot must lie inside the last name: "a.b.png" gives "a.b_800.jpg", while ".hidden" and
  // "v2.0\photo" keep their whole text before "_800.jpg".
  const bool cut = dot != std::string::npos && dot > name_start;
  return (cut ? item.substr(0, dot) : item) + "_" + output_size + ".jpg";
}

std::string PlainImageMagickPath(const std::string& item) {
  if (item.empty() || item[0] == '/' || item[0] == '\\') return item;
  const bool drive = item.size() >= 2 && std::isalpha(static_cast<unsigned char>(item[0])) &&
                     item[1] == ':';
  if (drive) return item;
  // Only relative names reach this test; absolute and drive paths were returned unchanged above.
  return ReadsAsImageMagickSyntax(item) ? "./" + item : item;
}

std::string CopyPathAsCommandWrites(const std::string& item, const std::string& output_size) {
  return OutputPath(PlainImageMagickPath(item), output_size);
}

std::string FileCommand(const std::string& install_dir, const std::string& item,
                        const std::string& output_size, const std::string& bounding_box) {
  return FileCommandWithCopyPath(install_dir, item, CopyPathAsCommandWrites(item, output_size),
                                 bounding_box);
}

std::string CopyOptionWords(const CopyOptions& options) {
  std::string words;
  if (options.most_bytes > 0) words += " -define jpeg:extent=" + std::to_string(options.most_bytes);
  if (options.no_metadata) words += " -strip";
  return words;
}

std::string FileCommandWithCopyPath(const std::string& install_dir, const std::string& item,
                                    const std::string& output_path,
                                    const std::string& bounding_box,
                                    const std::string& option_words) {
  // install_dir is joined to "convert.exe" with nothing between, so when it is not empty it ends
  // in a separator.
  return install_dir + "convert.exe " + QuotedWord(PlainImageMagickPath(item)) +
         " -filter catrom -resize " + bounding_box + option_words + " " +
         QuotedWord(DoubledPercentSigns(output_path));
}

std::string SubfolderCommand(const std::string& output_folder) {
  return "mkdir " + output_folder;
}

std::string FolderCommand(const std::string& install_dir, const std::string& bounding_box,
                          const std::string& output_folder, const std::string& option_words) {
  // The folder name is not quoted, and "*.*" is matched in the current folder, which EnterFolder
  // made the dropped one before this runs.
  return install_dir + "mogrify -format jpg -resize " + bounding_box + option_words + " -path " +
         output_folder + " *.*";
}

std::string PathKey(const std::string& path, const std::string& directory) {
  const bool absolute = !path.empty() && (path[0] == '/' || path[0] == '\\' ||
                                          (path.size() >= 2 && path[1] == ':'));
  std::string whole = absolute ? path : directory + "/" + path;
  for (char& c : whole) c = c == '\\' ? '/' : c;
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The <= runs the loop once more at the end so that the last part is handled; empty parts from
  // doubled or trailing slashes are skipped. Example: "..\b.png" from C:\pics\x gives the parts
  // C:, pics and b.png, and the key of "/C:/pics/b.png".
  while (start <= whole.size()) {
    std::size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string key;
  for (const std::string& part : parts) key += "/" + part;
  return NameKey(key);
}

std::string ClaimOutputPath(const std::string& wanted, const std::string& directory,
                            std::set<std::string>& taken,
                            const std::function<bool(const std::string&)>& held) {
  return ClaimName(
      wanted, taken, [&directory](const std::string& path) { return PathKey(path, directory); },
      held);
}
