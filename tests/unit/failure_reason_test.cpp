#include <gtest/gtest.h>

#include "failure_reason.h"
#include "file_kind.h"

namespace {

TEST(FailureReason, ReadsImageMagick6PhrasesAndImageMagick7Tags) {
  const std::pair<const char*, const char*> cases[] = {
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
      {"convert-im6.q16: unable to open image `a.png': Permission denied",
       "cannot be read (permission denied)"},
      {"", kDamaged},
  };
  for (const auto& [said, reason] : cases) EXPECT_EQ(FailureReason(said, 100), reason) << said;
  EXPECT_EQ(FailureReason("", 0), "empty file");
}

TEST(MentionsDamage, PhrasesAndTags) {
  EXPECT_TRUE(MentionsDamage("convert: Premature end of JPEG file `a.jpg'"));
  EXPECT_TRUE(MentionsDamage("magick.exe: CorruptImageWarning `a.jpg'"));
  EXPECT_TRUE(MentionsDamage("magick.exe: UnexpectedEndOfFile `a.png'"));
  EXPECT_FALSE(MentionsDamage("convert: unable to open configure file `colors.xml'"));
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
  };
  for (const Case& c : cases) EXPECT_EQ(ReasonForKind(c.kind, c.said), c.shown) << c.said;
}

}  // namespace
