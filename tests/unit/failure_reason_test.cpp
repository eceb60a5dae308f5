#include <gtest/gtest.h>

#include "failure_reason.h"
#include "file_kind.h"

namespace {

// ImageMagick 6's phrases and ImageMagick 7's tags, one line in plain words
// for each, whole messages of several lines included, as shown for a file
// that has no mark of an image format.
TEST(FailureReason, ReadsImageMagick6PhrasesAndImageMagick7Tags) {
  const std::pair<const char*, const char*> cases[] = {
      {"convert: no decode delegate for this image format `INI' @ error/constitute.c/ReadImage/594.\n"
       "convert: no images defined `jpg:-' @ error/convert.c/ConvertImageCommand/3234.\n",
       "not an image"},
      {"convert: improper image header `notes.txt' @ error/txt.c/ReadTXTImage/450.\n", "not an image"},
      {"convert: width or height exceeds limit `pano.png' @ error/cache.c/OpenPixelCache/4039.\n",
       "too large for ImageMagick's limits here"},
      {"convert: Not a JPEG file: starts with 0x00 0x00 `v.jpg' @ error/jpeg.c/JPEGErrorHandler/338.\n",
       "damaged or unreadable image"},
      {"convert: unable to write blob `-': No space left on device @ error/blob.c/ImageToFile/1949.\n",
       "the disk is full: the copy could not be written"},
      {"convert: not authorized `doc.pdf' @ error/constitute.c/ReadImage/412.\n"
       "attempt to perform an operation not allowed by the security policy `PDF'\n",
       "ImageMagick's security policy here does not allow this format"},
      {"convert-im6.q16: no decode delegate for this image format `TXT' @ "
       "error/constitute.c/ReadImage/575.", kNotAnImage},
      {"magick.exe: NoDecodeDelegateForThisImageFormat `XMP' @ error/constitute.c/ReadImage/508.",
       kNotAnImage},
      {"convert-im6.q16: improper image header `a.png' @ error/png.c/ReadPNGImage/4107.",
       kNotAnImage},
      {"magick.exe: ImproperImageHeader `C:\\p\\a.bmp' @ error/bmp.c/ReadBMPImage/852.", kNotAnImage},
      {"convert-im6.q16: corrupt image `a.gif' @ error/gif.c/ReadGIFImage/1393.", kDamaged},
      {"magick.exe: CorruptImage `a.gif' @ error/gif.c/ReadGIFImage/1411.", kDamaged},
      {"magick.exe: InsufficientImageDataInFile `a.bmp'", kDamaged},
      {"convert-im6.q16: width or height exceeds limit `a.png'", kTooLarge},
      {"magick.exe: WidthOrHeightExceedsLimit `a.png' @ error/cache.c/OpenPixelCache/3910.",
       kTooLarge},
      {"convert-im6.q16: cache resources exhausted `a.png' @ error/cache.c/OpenPixelCache/4095.",
       kTooLarge},
      {"magick.exe: CacheResourcesExhausted `a.png'", kTooLarge},
      {"magick.exe: ResourceLimitError `a.png'", kTooLarge},
      {"convert-im6.q16: delegate failed `'ufraw-batch' --silent --create-id=also "
       "--out-type=png' @ error/delegate.c/InvokeDelegate/1966.", kNoReader},
      {"magick.exe: DelegateFailed `a.cr2'", kNoReader},
      {"convert-im6.q16: not authorized `PDF' @ error/constitute.c/ReadImage/412.",
       "ImageMagick's security policy here does not allow this format"},
      // A helper program refused by the policy: no reader here.
      {"convert-im6.q16: attempt to perform an operation not allowed by the security policy "
       "`dng:decode' @ error/delegate.c/InvokeDelegate/1777.\n", kNoReader},
      {"magick.exe: NotAuthorized `DOCX' @ error/delegate.c/InvokeDelegate/1681.", kNoReader},
      {"magick.exe: NotAuthorized `SVG' @ error/constitute.c/IsCoderAuthorized/408.",
       kRefusedByPolicy},
      {"convert-im6.q16: unable to open image `a.png': Permission denied",
       "cannot be read (permission denied)"},
      {"", kDamaged},
  };
  for (const auto& [said, reason] : cases) {
    EXPECT_EQ(ReasonForKind(FileKind::kUnknown, FailureReason(said, 100)), reason) << said;
  }
  EXPECT_EQ(FailureReason("", 0), "empty file");
  EXPECT_EQ(FailureReason("convert: improper image header `e.png'\n", 0), "empty file");
}

// A file whose first bytes name an image format: ImageMagick without a
// reader for it, or without the helper program it reads it through, cannot
// read it here; it is neither damaged nor "not an image".
TEST(FailureReason, AnImageFormatWithoutAReaderHereIsSaidSo) {
  const std::pair<const char*, const char*> cases[] = {
      {"convert: no decode delegate for this image format `JXL' @ "
       "error/constitute.c/ReadImage/594.\n"
       "convert: no images defined `jpg:-' @ error/convert.c/ConvertImageCommand/3234.\n",
       kNoReader},
      {"magick.exe: NoDecodeDelegateForThisImageFormat `JXL' @ error/constitute.c/ReadImage/556.",
       kNoReader},
      // Debian's ImageMagick 6 without its SVG module: rsvg-convert is missing.
      {"convert: unable to open image `/tmp/magick-TaFrNdRAN96eKTYQ5WwPgt9jA4VZsZCs': No such "
       "file or directory @ error/blob.c/OpenBlob/3014.\n"
       "convert: unable to open file `/tmp/magick-TaFrNdRAN96eKTYQ5WwPgt9jA4VZsZCs': No such "
       "file or directory @ error/constitute.c/ReadImage/633.\n",
       kNoReader},
      // ImageMagick 7 for Windows: Inkscape is missing.
      {"convert: FailedToExecuteCommand `\"inkscape\" \"C:/users/u/Temp/magick-32Svhnek\" "
       "--export-png=\"C:/users/u/Temp/magick-32u8uXhk\"' (-1) @ "
       "error/delegate.c/ExternalDelegateCommand/478.",
       kNoReader},
      {"convert-im6.q16: improper image header `/p/a.png' @ error/png.c/ReadPNGImage/4107.",
       kDamaged},
      {"convert: unable to open image `/p/magick-photo.png': No such file or directory", kDamaged},
  };
  for (const auto& [said, reason] : cases) {
    EXPECT_EQ(ReasonForKind(FileKind::kImage, FailureReason(said, 100)), reason) << said;
  }
}

// Only warnings that cost part of the picture, in both versions' words.
TEST(MentionsDamage, PhrasesAndTags) {
  const std::pair<const char*, bool> cases[] = {
      {"convert: Premature end of JPEG file `a.jpg'", true},
      {"convert: Premature end of JPEG file `t.jpg' @ warning/jpeg.c/JPEGWarningHandler/389.\n", true},
      {"convert: Corrupt JPEG data: premature end of data segment `t.jpg'\n", true},
      {"magick.exe: CorruptImageWarning `a.jpg'", true},
      {"magick.exe: UnexpectedEndOfFile `a.png'", true},
      {"convert: unable to open configure file `colors.xml'", false},
      // Metadata that ImageMagick finds corrupt costs the pixels nothing.
      {"convert: CorruptImageProfile `amp.jpg' (XMP) @ "
       "warning/profile.c/ValidateXMPProfile/1728.\n", false},
      {"magick.exe: CorruptImageProfile `xmp' @ warning/profile.c/SetImageProfileInternal/1772.",
       false},
      {"convert-im6.q16: corrupt EXIF data `a.jpg'", false},
      {"convert: CorruptImageProfile `a.jpg' (XMP) @ warning/profile.c/ValidateXMPProfile/1728.\n"
       "convert: Premature end of JPEG file `a.jpg' @ warning/jpeg.c/JPEGWarningHandler/389.\n",
       true},
      // A name says nothing.
      {"convert: unable to open configure file `truncated corrupt.xml'", false},
      {"convert: Premature end of JPEG file `/p/profile.jpg'", true},
      {"magick.exe: UnableToOpenConfigureFile `colors.xml' @ "
       "warning/configure.c/GetConfigureOptions/699.\n", false},
      {"", false},
  };
  for (const auto& [said, damage] : cases) EXPECT_EQ(MentionsDamage(said), damage) << said;
}

TEST(ReasonForKind, TheKindOfFileMakesTheReasonTrue) {
  struct Case {
    FileKind kind;
    const char* said;
    const char* shown;
  };
  const Case cases[] = {
      {FileKind::kCameraRaw, kNoReader, "a camera raw file that the ImageMagick here cannot read"},
      {FileKind::kCameraRaw, kDamaged, "a camera raw file that the ImageMagick here cannot read"},
      {FileKind::kCameraRaw, kTooLarge, kTooLarge},
      {FileKind::kImage, kNotAnImage, kDamaged},  // a PNG's header spoilt, or HEIC without a reader
      {FileKind::kImage, kDamaged, kDamaged},
      {FileKind::kUnknown, kNotAnImage, kNotAnImage},
      // Refused by the adapter's policy: SVG, and raw files where only a helper decodes them.
      {FileKind::kImage, kRefusedByPolicy, kNoReader},
      {FileKind::kCameraRaw, kRefusedByPolicy,
       "a camera raw file that the ImageMagick here cannot read"},
      {FileKind::kUnknown, kRefusedByPolicy, kRefusedByPolicy},  // a PDF
  };
  for (const Case& c : cases) EXPECT_EQ(ReasonForKind(c.kind, c.said), c.shown) << c.said;
}

}  // namespace

namespace {

TEST(ImageMagickNotRunning, AProgramThatCouldNotLoadIsNoDamagedImage) {
  struct Case {
    int status;
    const char* said;
    const char* reason;  // "" when ImageMagick ran
  };
  const Case cases[] = {
      // The dynamic loader, with a missing library or too little memory to map one.
      {127, "/usr/bin/convert: error while loading shared libraries: libicudata.so.72: failed to "
            "map segment from shared object\n",
       "ImageMagick could not run: /usr/bin/convert: error while loading shared libraries: "
       "libicudata.so.72: failed to map segment from shared object"},
      {127, "magick: error while loading shared libraries: libMagickCore-7.Q16HDRI.so.10: cannot "
            "open shared object file: No such file or directory",
       "ImageMagick could not run: magick: error while loading shared libraries: "
       "libMagickCore-7.Q16HDRI.so.10: cannot open shared object file: No such file or directory"},
      {126, "", "ImageMagick could not run: exit status 126"},
      // Windows' loader: a DLL not found, one that failed to start.
      {static_cast<int>(0xC0000135u), "", "ImageMagick could not run: exit status -1073741515"},
      {static_cast<int>(0xC0000142u), "\r\n", "ImageMagick could not run: exit status -1073741502"},
      // ImageMagick ran and refused the file: its reason, elsewhere.
      {1, "convert: improper image header `a.png' @ error/png.c/ReadPNGImage/4107.", ""},
      {1, "convert: memory allocation failed `a.png'", ""},
      {0, "", ""},
      {128 + 9, "", ""},  // killed: a decoder's crash or the system's memory killer
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ImageMagickNotRunning(c.status, c.said), c.reason) << c.status << " " << c.said;
  }
}

}  // namespace
