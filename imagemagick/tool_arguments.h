// The two argument lists that Pixshrink hands its tools, read back into what
// they ask for. Anything else goes to ImageMagick as it is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Box {
  long width = 0;
  long height = 0;
};

// What copies for sharing ask for, after the resize in either command:
// "-define jpeg:extent=BYTES" (every copy at most that many bytes) and
// "-strip" (none of the source's metadata), in that order.
struct SharingOptions {
  std::uintmax_t size_limit = 0;  // 0: none
  bool strip = false;
};

// convert.exe SOURCE -filter catrom -resize WxH [SHARING] TARGET
struct FileRequest {
  std::string source;
  std::string filter;
  Box box;
  std::string target;  // as ImageMagick names it: "%%" is one "%"
  SharingOptions sharing;
};

// mogrify.exe -format jpg -resize WxH [SHARING] -path FOLDER *.*
struct FolderRequest {
  Box box;
  std::string output_folder;
  SharingOptions sharing;
};

std::optional<Box> ParseBox(const std::string& geometry);

// A name as the user gave it to Pixshrink, for the console: without the
// "./" that Pixshrink puts before a relative name that ImageMagick would
// read as something else (an option "-x", a list "@x", a format "png:x").
std::string NameAsGiven(const std::string& name);

// The byte count of "jpeg:extent=N": N plain decimal digits, more than 0.
std::optional<std::uintmax_t> ParseSizeLimit(const std::string& define);

std::optional<FileRequest> ParseConvertArguments(const std::vector<std::string>& args);
std::optional<FolderRequest> ParseMogrifyArguments(const std::vector<std::string>& args);
