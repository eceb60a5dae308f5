// Where ImageMagick is installed on Windows. The adapter asks before it runs
// ImageMagick, and Pixshrink once before its first item, so that a missing
// ImageMagick is said once and no folder is made for nothing.
#pragma once

#include <string>

namespace platform {

struct ImageMagickInstall {
  std::wstring magick;          // ImageMagick 7's magick.exe, or empty
  std::wstring version6_folder; // else the folder of ImageMagick 6's convert.exe and mogrify.exe
  bool found() const { return !magick.empty() || !version6_folder.empty(); }
};

// Looks beside the adapter in `adapter_folder` (for magick.exe: convert.exe
// there is the adapter itself), then in each PATH folder (quoted or not; never
// a relative one, which would be the current folder, a dropped folder), then
// in the BinPath folder of SOFTWARE\ImageMagick\Current under HKLM and HKCU,
// in the 64-bit and the 32-bit registry view. Windows' own folders never
// count: System32 holds a convert.exe of its own.
ImageMagickInstall FindImageMagick(const std::wstring& adapter_folder);

// The one line that says where ImageMagick was looked for and what to install.
std::string ImageMagickNotFoundText(const std::wstring& adapter_folder);

}  // namespace platform
