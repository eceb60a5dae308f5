/*
 * Runs the parsers and formatters on any input and reports the first property that fails as a
 * short text, or "" when all hold; the fuzz targets abort on any text that is not empty. Each
 * reader gets its own istringstream over the same bytes, so one reader's position or failure state
 * never reaches the next. Some calls, IsCompleteJpeg and KindOfContent, have their results
 * dropped. They run only so that a crash or sanitizer finding inside them ends the run.
 */
#include "fuzz_checks.h"

#include <sstream>

#include "case_folding.h"
#include "commands.h"
#include "console_text.h"
#include "copy_mark.h"
#include "file_kind.h"
#include "copy_geometry.h"
#include "image_limits.h"
#include "imagemagick_names.h"
#include "jpeg_file.h"
#include "posix_shell.h"
#include "preferences.h"
#include "source_traits.h"

// The size kept after reading must already be in the form ValidSize gives, so reading it back
// changes nothing. The folder kept must pass IsValidFolderName, whatever the text held.
std::string CheckPreferencesText(const std::string& text) {
  std::istringstream in(text);
  const Preferences preferences = PreferencesFromText(in);
  if (ValidSize(preferences.OutputSize) != preferences.OutputSize) {
    return "size not in its stored form: " + preferences.OutputSize;
  }
  if (!IsValidFolderName(preferences.OutputFolder)) {
    return "invalid folder kept: " + preferences.OutputFolder;
  }
  const int value = LeadingInteger(text);
  // When the raw text reads as a valid size, that size must be the decimal text of its leading
  // integer, so the two readings of one text never give different numbers.
  if (!ValidSize(text).empty() && std::to_string(value) != ValidSize(text)) {
    return "size and its number disagree";
  }
  return "";
}

namespace {

// Gives "" for any name, so the mapping below can only lead into the fixed /home/me folders set up
// beside it.
std::string HomeOfNobody(const std::string&) { return ""; }

}  // namespace

// Parses the text, then maps it as a Windows path. It then builds a file command with the text as
// the item and parses that command again, checking that the item and its output come back as
// single, unchanged words.
std::string CheckCommandLine(const std::string& text) {
  const posix_shell::CommandLine line = posix_shell::ParseCommandLine(text);
  for (const std::string& word : line.words) {
    if (word.size() > text.size()) return "a word longer than the line";
  }
  const posix_shell::HostFolders folders{"/home/me/.local/share/pixshrink", "me", "/home/me",
                                         "/home/me/Desktop", HomeOfNobody, "",
                                         "/home/me/.local/share", "/home/me/.config"};
  const std::string mapped = posix_shell::MapWindowsPath(text, folders);
  if (mapped != text && mapped.rfind("/home/me/", 0) != 0) return "mapped outside the homes";

  // The guarantee batch mode relies on: the item is one word, byte for byte.
  const std::string command = FileCommand("C:\\PROGRA~1\\PIXSHR~1\\", text, "800", "800x800");
  const std::vector<std::string> words = posix_shell::ParseCommandLine(command).words;
  // Seven words, as the commands test shows: the program, the item, -filter and catrom, -resize
  // and the geometry, and the output. Any other count means a quote or space inside the name split
  // a word or joined two.
  if (words.size() != 7) return "file command split into " + std::to_string(words.size());
  if (words[1] != PlainImageMagickPath(text)) return "item changed on its way";
  // The output word holds percent signs doubled, as a%d.png becomes a%%d_800.jpg in the commands
  // test, so the check doubles them too before comparing.
  if (words[6] != DoubledPercentSigns(OutputPath(PlainImageMagickPath(text), "800"))) {
    return "output changed on its way";
  }
  if (posix_shell::ParseCommandLine(command).redirected) return "a name redirected the output";
  return "";
}

// Feeds the same bytes to every header reader, each through a fresh stream. The copies' mark may
// only be found when its bytes appear. Orientation must stay within the 1 to 8 that EXIF defines.
// EXIF taken from HEIF must start with "Exif" and two zero bytes and fit in 65533 bytes, a JPEG
// segment's 65535 length less its own two length bytes.
std::string CheckImageHeader(const std::string& bytes) {
  std::istringstream whole(bytes);
  IsCompleteJpeg(whole);
  std::istringstream marked(bytes);
  if (HoldsCopyMark(marked) && bytes.find(kCopyMark) == std::string::npos) {
    return "the copies' mark found where it is not";
  }
  std::istringstream header(bytes);
  const std::optional<Box> declared = ImageDimensions(header);
  if (declared && (declared->width < 0 || declared->height < 0)) return "a negative image size";
  std::istringstream source(bytes);
  const SourceTraits traits = ReadSourceTraits(source);
  if (traits.orientation < 1 || traits.orientation > 8) return "an orientation outside 1 to 8";
  if (traits.largest_picture < 0) return "a negative picture index";
  if (!traits.heif_exif.empty() && (traits.heif_exif.compare(0, 6, std::string("Exif\0\0", 6)) != 0 ||
                                    traits.heif_exif.size() > 65533)) {
    return "EXIF that no JPEG segment holds";
  }
  std::istringstream jpeg(bytes);
  const std::optional<Box> size = ReadJpegDimensions(jpeg);
  if (!size) return "";
  if (size->width < 1 || size->height < 1) return "a JPEG size below 1";
  // Tries the smallest and largest edge --box takes, with 100 and 800 between. A hint passes the
  // half rule when doubling it does not exceed the image: 2000x1500 for a 4000x3000 JPEG gives
  // 4000, which is not more than 4000. The decoded size must still cover the copy FitInBox asks
  // for.
  for (const long box : {1L, 100L, 800L, 65535L}) {
    const std::optional<Box> hint = ReducedDecodeSize(size->width, size->height, Box{box, box});
    if (hint && (hint->width * 2 > size->width || hint->height * 2 > size->height)) {
      return "decode size larger than half the image";
    }
    const Box copy = FitInBox(size->width, size->height, Box{box, box});
    const Box decoded = JpegDecodedSize(size->width, size->height, hint);
    if (hint && (decoded.width < copy.width || decoded.height < copy.height)) {
      return "decoded smaller than the copy";
    }
  }
  return "";
}

// The console text may hold no C0 control, no DEL and no C1 control. Escaping it again must change
// nothing. Fitting it to widths from 0 to 79 must never give a wider line. Folding the case twice
// must give the same as once.
std::string CheckFileName(const std::string& bytes) {
  const std::string shown = EscapedForConsole(bytes);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(shown[i]);
    if (c < 0x20 || c == 0x7F) return "a control character shown raw";
    // C1 controls, U+0080 to U+009F, are the UTF-8 pairs C2 80 to C2 9F, so a C2 lead followed by
    // such a byte is one.
    const bool c1 = c == 0xC2 && i + 1 < shown.size() &&
                    static_cast<unsigned char>(shown[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(shown[i + 1]) < 0xA0;
    if (c1) return "a C1 control character shown raw";
  }
  if (EscapedForConsole(shown) != shown) return "escaped text is not plain text";
  for (const std::size_t width : {0U, 1U, 3U, 10U, 79U}) {
    if (DisplayWidth(FitToWidth(shown, width)) > width) return "line wider than its width";
  }
  if (CaseFolded(CaseFolded(bytes)) != CaseFolded(bytes)) return "case folding not stable";
  KindOfContent(bytes, bytes);
  return "";
}
