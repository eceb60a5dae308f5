// The two argument lists that Pixshrink hands its tools, read back into what
// they ask for. Anything else goes to ImageMagick as it is.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Box {
  long width = 0;
  long height = 0;
};

// convert.exe SOURCE -filter catrom -resize WxH TARGET
struct FileRequest {
  std::string source;
  std::string filter;
  Box box;
  std::string target;  // as ImageMagick names it: "%%" is one "%"
};

// mogrify.exe -format jpg -resize WxH -path FOLDER *.*
struct FolderRequest {
  Box box;
  std::string output_folder;
};

std::optional<Box> ParseBox(const std::string& geometry);

// A name as the user gave it to Pixshrink, for the console: without the
// "./" that Pixshrink puts before a relative name that ImageMagick would
// read as something else (an option "-x", a list "@x", a format "png:x").
std::string NameAsGiven(const std::string& name);

std::optional<FileRequest> ParseConvertArguments(const std::vector<std::string>& args);
std::optional<FolderRequest> ParseMogrifyArguments(const std::vector<std::string>& args);
