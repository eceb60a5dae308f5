#include <gtest/gtest.h>

#include "failure_reason.h"
#include "tool_arguments.h"

namespace {

using Args = std::vector<std::string>;

TEST(ParseConvertArguments, TakesPixshrinksFileCommandOnly) {
  const std::optional<FileRequest> request = ParseConvertArguments(
      {"./-a%d.png", "-filter", "catrom", "-resize", "640x640", "./-a%%d_640.jpg"});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->source, "./-a%d.png");
  EXPECT_EQ(request->filter, "catrom");
  EXPECT_EQ(request->box.width, 640);
  EXPECT_EQ(request->target, "./-a%d_640.jpg");  // the name the copy really gets

  const Args others[] = {
      {"a.png", "b.jpg"},
      {"a.png", "-filter", "catrom", "-resize", "50%", "b.jpg"},
      {"a.png", "-filter", "catrom", "-resize", "0x0", "b.jpg"},
      {"a.png", "-filter", "catrom", "-resize", "800x800>", "b.jpg"},
      {"a.png", "-filter", "catrom", "-resize", "800x800", "b.jpg", "c.jpg"},
  };
  for (const Args& args : others) EXPECT_FALSE(ParseConvertArguments(args)) << args[4 % args.size()];

  const std::optional<FileRequest> unnamed =
      ParseConvertArguments({"", "-filter", "catrom", "-resize", "800x800", "_800.jpg"});
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->source, "");
}

TEST(NameAsGiven, UndoesOnlyThePrefixThatPixshrinkAdds) {
  const std::pair<const char*, const char*> cases[] = {
      {"./-h", "-h"},
      {"./@list.png", "@list.png"},
      {"./jpg:photo.png", "jpg:photo.png"},
      {"./-h_800.jpg", "-h_800.jpg"},
      {"./photo.png", "./photo.png"},  // typed so: shown so
      {"./dir/a:b.png", "./dir/a:b.png"},
      {"-h", "-h"},
      {"/abs/-h", "/abs/-h"},
      {"./", "./"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(NameAsGiven(name), shown) << name;
}

TEST(ParseMogrifyArguments, TakesPixshrinksFolderCommandOnly) {
  const std::optional<FolderRequest> request =
      ParseMogrifyArguments({"-format", "jpg", "-resize", "800x800", "-path", "my pics", "*.*"});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->output_folder, "my pics");
  EXPECT_EQ(request->box.height, 800);
  EXPECT_FALSE(ParseMogrifyArguments({"-format", "png", "-resize", "800x800", "-path", "r", "*.*"}));
  EXPECT_FALSE(ParseMogrifyArguments({"-format", "jpg", "-resize", "800x800", "-path", "r", "a.png"}));
}

TEST(FailureReason, OneLineInPlainWords) {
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
  };
  for (const auto& [said, reason] : cases) EXPECT_EQ(FailureReason(said, 100), reason) << said;
  EXPECT_EQ(FailureReason("convert: improper image header `e.png'\n", 0), "empty file");
}

TEST(MentionsDamage, OnlyWarningsThatCostPartOfThePicture) {
  EXPECT_TRUE(MentionsDamage(
      "convert: Premature end of JPEG file `t.jpg' @ warning/jpeg.c/JPEGWarningHandler/389.\n"));
  EXPECT_TRUE(MentionsDamage("convert: Corrupt JPEG data: premature end of data segment `t.jpg'\n"));
  EXPECT_FALSE(MentionsDamage(
      "magick.exe: UnableToOpenConfigureFile `colors.xml' @ warning/configure.c/GetConfigureOptions/699.\n"));
  EXPECT_FALSE(MentionsDamage(""));
}

}  // namespace
