/*
 * Checks how an image is handed to ImageMagick. ReaderOfContent picks the reader from the file's
 * first bytes, NeedsNameOfItsOwn says when a path would be misread and must get another name, and
 * FirstFrameOf joins reader, path and frame into one argument. The file also checks
 * RunFolderOwner's parsing of scratch folder names and the security policy text. Its last test
 * checks ScratchFiles, which gives a file a plain name that lasts only while the ScratchFiles
 * object lives.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "copy_arguments.h"
#include "image_reader.h"
#include "policy_rules.h"
#include "run_folder.h"

namespace {

std::string Bytes(const char* text, std::size_t size) { return std::string(text, size); }

std::string Ftyp(const std::string& major, const std::string& compatible) {
  const std::string body = "ftyp" + major + std::string(4, '\0') + compatible;
  // The size byte counts the four size bytes too, so bodies must stay under 252 bytes.
  return std::string(3, '\0') + static_cast<char>(body.size() + 4) + body + std::string(16, '\0');
}

TEST(ReaderOfContent, TheReaderThatTheHeaderNames) {
  struct Case {
    std::string head;
    const char* name;
    const char* reader;
  };
  // The content picks the reader whatever the name says: a PNG called a.jpg goes to PNG, and a
  // JPEG whose first marker is damaged still goes to JPEG. CR2 bytes and plain TIFF bytes named
  // .dng both go to DNG. The zero-filled .tga head shows that CUR needs more than its first four
  // bytes. An empty string means no reader is named.
  const Case cases[] = {
      {"\xFF\xD8\xFF\xE0\0\x10JFIF", "a.png", "JPEG"},  // the content decides, not the name
      {"\xFF\xD8\x17\x80garbage", "a.jpg", "JPEG"},  // its first marker spoilt: a damaged JPEG
      {"\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", "a.jpg", "PNG"},
      {"GIF87a\x01\0", "a.gif", "GIF"},
      {"GIF89a\x01\0", "a.msl", "GIF"},
      {Bytes("II*\0\x08\0\0\0", 8), "scan.tif", "TIFF"},
      {Bytes("MM\0*\0\0\0\x08", 8), "scan.tif", "TIFF"},
      {Bytes("II+\0\x08\0\0\0", 8), "big.tif", "TIFF"},
      {Bytes("RIFF\x10\0\0\0WEBPVP8 ", 16), "a.webp", "WEBP"},
      {Ftyp("heic", "mif1heic"), "IMG_0001.HEIC", "HEIC"},
      {Ftyp("msf1", "msf1hevc"), "a.heic", "HEIC"},
      {Ftyp("avif", "avifmif1miaf"), "a.avif", "AVIF"},
      {Ftyp("mif1", "mif1avif"), "a.avif", "AVIF"},
      {"8BPS\0\x01", "a.psd", "PSD"},
      {Bytes("\0\0\1\0\1\0\x10\x10", 8), "favicon.ico", "ICO"},
      {Bytes("\0\0\2\0\1\0\x10\x10", 8), "arrow.cur", "CUR"},
      {Bytes("BM\x36\x10\0\0\0\0\0\0\x36\0\0\0", 14), "a.bmp", "BMP"},
      {Bytes("\x0A\x05\x01\x08\0\0\0\0", 8), "a.pcx", "PCX"},
      {"\x8AMNG\r\n\x1a\n", "a.mng", "MNG"},
      {Bytes("\0\0\0\x0cjP  \r\n\x87\n", 12), "a.jp2", "JP2"},
      {"\xFF\x4F\xFF\x51\0", "a.j2k", "J2K"},
      {Bytes("\xFF\x0A\0\0", 4), "a.jxl", "JXL"},
      {"#?RADIANCE\n", "a.hdr", "HDR"},
      {"gimp xcf v011", "a.xcf", "XCF"},
      {"<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">", "a.msvg", "SVG"},
      {"/* XPM */\nstatic char *x[] = {", "a.xpm", "XPM"},
      {Bytes("P5\n2 1\n255\n\0\xff", 13), "a.pgm", "PNM"},
      {"P7\nWIDTH 1\n", "a.pam", "PNM"},
      {Bytes("II*\0\x10\0\0\0CR\x02\0", 12), "IMG_1.CR2", "DNG"},
      {Bytes("II*\0\x08\0\0\0", 8), "a.dng", "DNG"},
      // Documents name theirs too (the policy closes it).
      {"%PDF-1.4\n", "doc.pdf", "PDF"},
      {"%!PS-Adobe-3.0 EPSF-3.0", "a.eps", "PS"},
      // No reader named: nothing reads them, whatever their name says.
      {Bytes("\x01\0\x09\0\0\0\0\0\0\0\x10\0", 12), "a.tga", ""},
      {Bytes("\0\0\2\0\0\0\0\0\0\0\0\0\x14\0\x14\0\x18\x20", 18), "scan.tga", ""},  // not a CUR
      {"id=MagickCache\nmagick-signature=1\n\f\n:\x1a", "photo.mpc", ""},
      {"id=ImageMagick  version=1.0\nclass=DirectClass\n\f\n:\x1a", "a.jpg", ""},
      {"push graphic-context\nviewbox 0 0 10 10\n", "a.mvg", ""},
      {"", "a.jpg", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReaderOfContent(c.head, c.name), c.reader) << c.name;
  }
}

TEST(NeedsNameOfItsOwn, NamesThatImageMagickWouldTakeForOtherFiles) {
  struct Case {
    const char* path;
    bool reader_named;
    bool own_name;
  };
  // A path needs its own name when it holds brackets or glob characters anywhere, its folders
  // included, or when no reader is named and it carries a prefix such as msl:. With a reader named
  // the prefix is harmless, and a drive letter such as C: is never taken for one. Names starting
  // with @ or -, or holding %, are left as they are.
  const Case cases[] = {
      {"/p/photo.jpg", true, false},
      {"/p/photo.jpg[0]", true, true},
      {"/p/x.jpg[0-99999]", true, true},
      {"/p/scan [2].jpg", true, true},
      {"/p/star*.png", true, true},
      {"/p/a?.png", true, true},
      {"/p/{a,b}.png", true, true},
      {"/p [1]/a.png", true, true},
      {"/p/text:x.jpg", true, false},
      {"/p/msl:a.jpg", false, true},
      {"/p/@list.jpg", true, false},
      {"/p/-write x.jpg", true, false},
      {"/p/a%d.png", true, false},
      {"C:\\qa\\a.tga", false, false},
      {"C:\\qa\\a.jpg", true, false},
      {"\\\\?\\C:\\qa\\a.jpg", true, false},
      {"\\\\?\\C:\\qa\\a.tga", false, false},
      {"\\\\?\\C:\\qa\\a?.jpg", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NeedsNameOfItsOwn(c.path, c.reader_named), c.own_name) << c.path;
  }
}

TEST(FirstFrameOf, TheReaderThenThePathThenTheFrame) {
  // The frame defaults to 0 and a % in the path is doubled; with no reader, the prefix and its
  // colon are left out.
  EXPECT_EQ(FirstFrameOf("JPEG", "/p/photo.jpg"), "JPEG:/p/photo.jpg[0]");
  EXPECT_EQ(FirstFrameOf("TIFF", "/p/100%.tif", 2), "TIFF:/p/100%%.tif[2]");
  EXPECT_EQ(FirstFrameOf("", "/p/a.tga"), "/p/a.tga[0]");
  EXPECT_EQ(FirstFrameOf("JPEG", "C:\\qa\\msl:a.jpg"), "JPEG:C:\\qa\\msl:a.jpg[0]");
}

TEST(RunFolderOwner, OnlyNamesOfRunFolders) {
  // A number comes back only from "pixshrink-run-" followed by a number, a dash and more. A
  // missing part, a minus sign, another prefix or a number too large for unsigned long all give 0.
  EXPECT_EQ(RunFolderOwner("pixshrink-run-1234-99"), 1234UL);
  EXPECT_EQ(RunFolderOwner("pixshrink-run-1234"), 0UL);
  EXPECT_EQ(RunFolderOwner("pixshrink-run--1"), 0UL);
  EXPECT_EQ(RunFolderOwner("pixshrink-123.icc"), 0UL);
  EXPECT_EQ(RunFolderOwner("pixshrink-run-99999999999999999999-1"), 0UL);
}

TEST(SecurityPolicy, RefusesWhatDrawsScriptsFetchesOrRunsHelpers) {
  const std::string policy = SecurityPolicy();
  // rfind from position 0 can only match at the start, so this checks that the policy begins with
  // the XML declaration.
  EXPECT_EQ(policy.rfind("<?xml", 0), 0u);
  for (const char* refused : {"MVG", "MSL", "SVG", "MSVG", "TEXT", "EPHEMERAL", "URL", "HTTP",
                              "HTTPS", "FTP", "FILE", "PS", "EPS", "PDF", "XPS"}) {
    EXPECT_FALSE(PolicyAllowsReading(policy, refused)) << refused;
  }
  // Besides the coders listed above, every delegate is denied and any path starting with @ is
  // refused.
  EXPECT_NE(policy.find("<policy domain=\"delegate\" rights=\"none\" pattern=\"*\" />"),
            std::string::npos);
  EXPECT_NE(policy.find("<policy domain=\"path\" rights=\"none\" pattern=\"@*\" />"),
            std::string::npos);
}

}  // namespace

namespace {

TEST(ScratchFilesLink, ANameOfItsOwnForTheFileGoneWithTheScratchFiles) {
  namespace fs = std::filesystem;
  // The folder is named with the process id so that parallel runs keep apart. The source is called
  // photo.jpg[0], a name that NeedsNameOfItsOwn flags because of its brackets.
  const fs::path folder = fs::temp_directory_path() / ("link-test-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const fs::path source = folder / "photo.jpg[0]";
  {
    std::ofstream out(source, std::ios::binary);
    out << "the picture";
  }
  std::string link;
  {
    ScratchFiles scratch;
    std::string why;
    // The link must be free of bracket and glob characters, keep the wanted extension and lead to
    // the same bytes; an empty result fails the test with why as the message.
    link = scratch.Link(source, ".jpg", why);
    ASSERT_FALSE(link.empty()) << why;
    EXPECT_EQ(link.find_first_of("[]*?{}"), std::string::npos) << link;
    EXPECT_EQ(fs::path(link).extension(), ".jpg");
    std::ifstream in(link, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the picture");
  }
  // Once the ScratchFiles object ends the link is gone, but the file it led to stays.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_TRUE(fs::exists(source));
  fs::remove_all(folder);
}

}  // namespace
