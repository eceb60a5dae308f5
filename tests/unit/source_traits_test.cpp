/*
 * Checks what the header reader learns about a source image, and how that becomes the arguments
 * for its copy. Small builders write just enough TIFF, JPEG, icon, PNG, WebP and Photoshop bytes
 * for ReadSourceTraits to find orientation, CMYK, a colour profile and the largest picture. HEIF
 * cases come from stored sample files, and broken or looping headers must give plain traits. The
 * rest feeds SourceSteps to CopyArguments and FittedCopyArguments to check the order of the
 * image-tool steps, and checks which profiles SourceStepsOf picks for a CMYK source.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "copy_arguments.h"
#include "copy_mark.h"
#include "source_traits.h"
#include "tiff_directory.h"

namespace {

// Two-byte integer in either byte order; bits above the low 16 are dropped.
std::string Word(unsigned value, bool big_endian = true) {
  const char high = static_cast<char>((value >> 8) & 0xFF);
  const char low = static_cast<char>(value & 0xFF);
  return big_endian ? std::string{high, low} : std::string{low, high};
}

// Four-byte integer built from two Words: high half first for big endian, low half first
// otherwise.
std::string Long(unsigned long value, bool big_endian = true) {
  return big_endian ? Word(value >> 16) + Word(value & 0xFFFF)
                    : Word(value & 0xFFFF, false) + Word(value >> 16, false);
}

// The fields of one TIFF directory. Photometric is written as given; the case with photometric 5
// expects CMYK.
struct Picture {
  unsigned width;
  unsigned height;
  unsigned orientation;  // 0: no tag
  unsigned photometric;
  // When set, the directory gets a tag 0x8773 entry with a zero value, so only the tag's presence
  // can be what the profile cases rely on.
  bool profile;
};

// A TIFF structure with one directory per picture (no pixel data: the
// reader never looks at it).
std::string Tiff(const std::vector<Picture>& pictures, bool big_endian) {
  // Byte-order mark, the number 42, then the first directory's offset, 8, right after this
  // eight-byte header.
  std::string tiff = big_endian ? "MM" : "II";
  tiff += Word(42, big_endian) + Long(8, big_endian);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    std::vector<std::string> entries;
    // Every entry has a count of 1. A type 3 value fills the first two bytes of the four-byte
    // value field and is padded with zero; other types fill the field with a Long.
    auto entry = [&](unsigned tag, unsigned type, unsigned long value) {
      std::string e = Word(tag, big_endian) + Word(type, big_endian) + Long(1, big_endian);
      e += type == 3 ? Word(static_cast<unsigned>(value), big_endian) + Word(0, big_endian)
                     : Long(value, big_endian);
      entries.push_back(e);
    };
    entry(0x0100, 4, p.width);
    entry(0x0101, 3, p.height);
    entry(0x0106, 3, p.photometric);
    if (p.orientation) entry(0x0112, 3, p.orientation);
    if (p.profile) entry(0x8773, 7, 0);
    // The next directory begins right after this one: 2 bytes of count, 12 per entry and 4 for the
    // next offset. Three entries starting at offset 8 give 8 + 2 + 36 + 4 = 50.
    const std::size_t next = tiff.size() + 2 + entries.size() * 12 + 4;
    tiff += Word(static_cast<unsigned>(entries.size()), big_endian);
    for (const std::string& e : entries) tiff += e;
    // Only the last directory stores 0, which ends the chain.
    tiff += Long(i + 1 < pictures.size() ? next : 0, big_endian);
  }
  return tiff;
}

// JPEG segment: a two-byte marker, then a big-endian length that counts itself (body size + 2),
// then the body.
std::string Segment(unsigned marker, const std::string& body) {
  return Word(marker) + Word(static_cast<unsigned>(body.size() + 2)) + body;
}

// A JPEG with optional EXIF holding the orientation, an optional ICC segment, and a frame of
// height 3000 and width 4000 with the given number of components. Four components is how the CMYK
// cases are made.
std::string Jpeg(unsigned orientation, bool profile, int components) {
  std::string bytes = "\xFF\xD8";
  if (orientation) {
    // The EXIF inside is little endian while the JPEG is big endian, so the reader must follow the
    // TIFF's own byte order.
    bytes += Segment(0xFFE1, std::string("Exif\0\0", 6) + Tiff({{10, 10, orientation, 2, false}}, false));
  }
  // The ICC segment carries its sequence number and count, 1 of 1, after the identifier.
  if (profile) bytes += Segment(0xFFE2, std::string("ICC_PROFILE\0\1\1", 14) + "profile data");
  std::string frame = std::string("\x08", 1) + Word(3000) + Word(4000) + static_cast<char>(components);
  for (int c = 0; c < components; ++c) frame += std::string{static_cast<char>(c + 1), '\x11', '\0'};
  bytes += Segment(0xFFC0, frame);
  return bytes + Segment(0xFFDA, std::string("\x01\x01\x00\x00\x3F\x00", 6)) + "data\xFF\xD9";
}

// Icon directory: reserved 0, type 1 and a count, then one 16-byte entry per picture, with no
// picture data after them. A width or height byte of 0 stands for 256.
std::string Icon(const std::vector<std::pair<int, int>>& sizes_and_depths) {
  std::string bytes = std::string("\0\0\1\0", 4) + Word(static_cast<unsigned>(sizes_and_depths.size()), false);
  for (const auto& [size, depth] : sizes_and_depths) {
    const char edge = static_cast<char>(size == 256 ? 0 : size);
    bytes += std::string{edge, edge, 0, 0} + Word(1, false) + Word(static_cast<unsigned>(depth), false);
    bytes += Long(1000, false) + Long(22, false);
  }
  return bytes;
}

// PNG chunks are a big-endian length, the type, the body and four fixed bytes in the CRC's place.
// RIFF chunks are the type, a little-endian length, the body, and a pad byte when the body length
// is odd.
std::string Chunk(bool png, const std::string& type, const std::string& body) {
  const unsigned long size = body.size();
  if (png) return Long(size) + type + body + "CRC!";
  return type + Long(size, false) + body + (size % 2 ? std::string(1, '\0') : "");
}

// A PNG or WebP with its EXIF (orientation `orientation`) after the image data.
std::string ChunkedWithExif(bool png, unsigned orientation) {
  // The EXIF TIFF is big endian for PNG and little endian for WebP, so both byte orders pass
  // through this path.
  const std::string exif = Tiff({{10, 10, orientation, 2, false}}, png);
  if (png) {
    return "\x89PNG\r\n\x1a\n" + Chunk(true, "IHDR", std::string(13, '\1')) +
           Chunk(true, "IDAT", "data") + Chunk(true, "eXIf", exif) + Chunk(true, "IEND", "");
  }
  // The WebP EXIF chunk begins with "Exif" and two zero bytes ahead of the TIFF. "odd" has three
  // bytes, so the padded form is read as well.
  const std::string chunks = Chunk(false, "VP8 ", "odd") + Chunk(false, "EXIF", "Exif" + std::string(2, '\0') + exif);
  // The RIFF size counts "WEBP" plus all the chunks.
  return "RIFF" + Long(4 + chunks.size(), false) + "WEBP" + chunks;
}

SourceTraits Traits(const std::string& bytes) {
  std::istringstream in(bytes);
  return ReadSourceTraits(in);
}

TEST(ReadSourceTraits, JpegOrientationColoursAndProfile) {
  struct Case {
    std::string name;
    std::string bytes;
    int orientation;
    bool cmyk;
    bool profile;
  };
  // A missing orientation, or one outside 1 to 8 such as 9, reads as 1. Four components mean CMYK
  // whether or not a profile is present, and a JPEG always reports picture 0.
  const Case cases[] = {
      {"plain", Jpeg(0, false, 3), 1, false, false},
      {"turned right", Jpeg(6, false, 3), 6, false, false},
      {"turned left, profiled", Jpeg(8, true, 3), 8, false, true},
      {"CMYK without profile", Jpeg(1, false, 4), 1, true, false},
      {"CMYK with profile", Jpeg(0, true, 4), 1, true, true},
      {"grey", Jpeg(0, false, 1), 1, false, false},
      {"orientation out of range", Jpeg(9, false, 3), 1, false, false},
  };
  for (const Case& c : cases) {
    const SourceTraits traits = Traits(c.bytes);
    EXPECT_EQ(traits.orientation, c.orientation) << c.name;
    EXPECT_EQ(traits.cmyk, c.cmyk) << c.name;
    EXPECT_EQ(traits.has_colour_profile, c.profile) << c.name;
    EXPECT_EQ(traits.largest_picture, 0) << c.name;
    EXPECT_FALSE(traits.heif) << c.name;
  }
}

TEST(ReadSourceTraits, PngAndWebpOrientationFromTheirExif) {
  for (const bool png : {true, false}) {
    const SourceTraits turned = Traits(ChunkedWithExif(png, 6));
    EXPECT_EQ(turned.orientation, 6) << png;
    // Expected true for 6 and false for 1: the flag marks a turn that is still to be made, not the
    // mere presence of an orientation tag.
    EXPECT_TRUE(turned.orientation_unseen) << png;
    const SourceTraits upright = Traits(ChunkedWithExif(png, 1));
    EXPECT_EQ(upright.orientation, 1) << png;
    EXPECT_FALSE(upright.orientation_unseen) << png;
  }
}

// Photoshop header: signature, version 1, six reserved bytes, 4 channels, height 1000, width 1500,
// depth 8 and the colour mode, then empty colour-mode data. The profile resource follows an
// unrelated one, so the reader must step over resources by their lengths.
std::string Photoshop(unsigned mode, bool profile) {
  std::string bytes = std::string("8BPS\0\1", 6) + std::string(6, '\0') + Word(4) + Long(1000) +
                      Long(1500) + Word(8) + Word(mode) + Long(0);
  // Each resource is "8BIM", an id, a padded name, a length and data padded to an even size: "abc"
  // gets one zero byte.
  std::string resources = "8BIM" + Word(0x03ED) + std::string(2, '\0') + Long(3) + "abc" + '\0';
  // The name "\2ab\0" is a length of 2 and "ab", padded to four bytes.
  if (profile) resources += "8BIM" + Word(0x040F) + std::string("\2ab\0", 4) + Long(4) + "icc!";
  return bytes + Long(resources.size()) + resources + "layers and pixels";
}

TEST(ReadSourceTraits, PhotoshopColourModeAndProfile) {
  EXPECT_TRUE(Traits(Photoshop(4, true)).cmyk);
  EXPECT_TRUE(Traits(Photoshop(4, true)).has_colour_profile);
  EXPECT_TRUE(Traits(Photoshop(4, false)).cmyk);
  EXPECT_FALSE(Traits(Photoshop(4, false)).has_colour_profile);
  EXPECT_FALSE(Traits(Photoshop(3, true)).cmyk);  // RGB
}

TEST(ReadSourceTraits, TiffTakesTheLargestPictureWithItsOwnTraits) {
  for (const bool big_endian : {false, true}) {
    const SourceTraits one = Traits(Tiff({{1200, 800, 6, 2, false}}, big_endian));
    EXPECT_EQ(one.orientation, 6);
    EXPECT_EQ(one.largest_picture, 0);
    const SourceTraits sizes =
        Traits(Tiff({{300, 200, 0, 2, false}, {1200, 800, 8, 5, true}, {600, 400, 0, 2, false}}, big_endian));
    // The second picture, 1200×800, has the most pixels, so its orientation, photometric 5 and
    // profile are what is reported, not the first's.
    EXPECT_EQ(sizes.largest_picture, 1);
    EXPECT_EQ(sizes.orientation, 8);
    EXPECT_TRUE(sizes.cmyk);
    EXPECT_TRUE(sizes.has_colour_profile);
    // Pages of one size: the first page, as before.
    EXPECT_EQ(Traits(Tiff({{800, 600, 0, 2, false}, {800, 600, 0, 2, false}}, big_endian)).largest_picture, 0);
  }
}

TEST(ReadSourceTraits, IconTakesTheLargestPictureThenTheDeepest) {
  // Largest edge first, then greatest depth. 256, stored as 0, still wins. Of two 48-pixel entries
  // the 32-bit one, index 1, wins, and an empty icon gives 0.
  EXPECT_EQ(Traits(Icon({{16, 32}, {32, 32}, {48, 32}, {256, 32}})).largest_picture, 3);
  EXPECT_EQ(Traits(Icon({{256, 32}, {16, 32}})).largest_picture, 0);
  EXPECT_EQ(Traits(Icon({{48, 8}, {48, 32}, {32, 32}})).largest_picture, 1);
  EXPECT_EQ(Traits(Icon({})).largest_picture, 0);
}

TEST(ReadSourceTraits, BrokenHeadersGivePlainTraits) {
  const std::string jpeg = Jpeg(6, true, 4);
  const std::string tiff = Tiff({{300, 200, 0, 2, false}, {1200, 800, 6, 2, false}}, true);
  // Headers cut off mid-structure, a bare HEIF brand box, and a TIFF whose first directory claims
  // 65535 entries must all fall back to picture 0 and orientation 1.
  for (const std::string& bytes :
       {jpeg.substr(0, 30), tiff.substr(0, 20), Icon({{16, 8}, {256, 32}}).substr(0, 30),
        std::string("\0\0\0\x18" "ftypheic", 12), std::string("MM\0*\0\0\0\x08\xFF\xFF", 10)}) {
    const SourceTraits traits = Traits(bytes);
    EXPECT_EQ(traits.largest_picture, 0);
    EXPECT_EQ(traits.orientation, 1);
  }
  // A directory chain that leads back to itself ends.
  std::string loop = Tiff({{300, 200, 0, 2, false}}, true);
  // The last next-offset is pointed back at 8, the first directory, and reading is still expected
  // to end with plain traits.
  loop.replace(loop.size() - 4, 4, Long(8));
  EXPECT_EQ(Traits(loop).largest_picture, 0);
}

// A HEIC made by libheif's encoder from an Adobe RGB JPEG with EXIF
// (orientation 6, a date taken).
std::string HeifFile(const std::string& name) {
  // FUZZ_REGRESSIONS_DIR is a path macro defined outside this file; a file that cannot be opened
  // gives an empty string.
  std::ifstream in(std::string(FUZZ_REGRESSIONS_DIR) + "/image_header/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ReadSourceTraits, HeifProfileAndExifAsAJpegHoldsThem) {
  const SourceTraits traits = Traits(HeifFile("adobe-rgb-exif.heic"));
  EXPECT_TRUE(traits.heif);
  // The traits report 1 while the EXIF below still holds 6.
  EXPECT_EQ(traits.orientation, 1);  // the decoder turns it
  // ICC header checks: signature "acsp" at byte 36, colour space "RGB " at 16, and a big-endian
  // total size in the first four bytes that equals the length taken, so the whole profile was
  // copied.
  EXPECT_EQ(traits.heif_colour_profile.substr(36, 4), "acsp");
  EXPECT_EQ(traits.heif_colour_profile.substr(16, 4), "RGB ");
  EXPECT_EQ(Long(traits.heif_colour_profile.size()), traits.heif_colour_profile.substr(0, 4));  // whole
  ASSERT_GT(traits.heif_exif.size(), 14u);
  // The EXIF is laid out as in a JPEG APP1 segment, "Exif" and two zero bytes before the TIFF
  // data, which is why parsing starts at offset 6.
  EXPECT_EQ(traits.heif_exif.substr(0, 6), std::string("Exif\0\0", 6));
  std::istringstream tiff(traits.heif_exif.substr(6));
  const TiffDirectories directories = ReadTiffDirectories(tiff);
  ASSERT_FALSE(directories.empty());
  EXPECT_EQ(directories[0].orientation, 6);
  EXPECT_NE(traits.heif_exif.find("2024:05:06 07:08:09"), std::string::npos);

  // Cut short: no EXIF rather than part of one.
  const SourceTraits cut = Traits(HeifFile("adobe-rgb-exif-cut.heic"));
  // When the file is cut short, either no EXIF or the complete one is accepted, never a partial
  // copy.
  EXPECT_TRUE(cut.heif_exif.empty() || cut.heif_exif == traits.heif_exif);
}

TEST(WithUprightOrientation, SetsTheFirstDirectorysOrientationOnly) {
  for (const bool big_endian : {false, true}) {
    const std::string turned = Tiff({{10, 10, 6, 2, false}, {5, 5, 8, 2, false}}, big_endian);
    // Only the first directory's orientation becomes 1. The second keeps 8, and input that is not
    // TIFF comes back unchanged.
    std::istringstream in(WithUprightOrientation(turned));
    const TiffDirectories directories = ReadTiffDirectories(in);
    ASSERT_EQ(directories.size(), 2u);
    EXPECT_EQ(directories[0].orientation, 1);
    EXPECT_EQ(directories[1].orientation, 8);
  }
  EXPECT_EQ(WithUprightOrientation("not a TIFF"), "not a TIFF");
}

// Builds a recipe around the given steps and returns only the per-source part: the first three
// arguments limit threads and the last four set the mark and write JPEG to standard output.
std::vector<std::string> Steps(const SourceSteps& steps, bool exact) {
  CopyRecipe recipe{"/p/a.jpg", std::nullopt, "", Box{800, 533}, exact, steps, {}, {}};
  std::vector<std::string> args = CopyArguments(recipe);
  // Every copy ends with its mark, before it is written.
  EXPECT_EQ(std::vector<std::string>(args.end() - 4, args.end()),
            (std::vector<std::string>{"-set", "comment", kCopyMark, "jpg:-"}));
  return std::vector<std::string>(args.begin() + 3, args.end() - 4);  // past "-limit thread 1"
}

TEST(CopyArguments, StepsOnlyForWhatTheSourceNeeds) {
  SourceSteps plain;
  // "[0]" selects the first picture. Transparency is flattened onto white before the resize, and
  // without exact the box is a plain WxH.
  EXPECT_EQ(Steps(plain, false), (std::vector<std::string>{
      "/p/a.jpg[0]", "-background", "#FFFFFF", "-alpha", "remove", "-resize", "800x533"}));

  SourceSteps turned;
  turned.orientation = 6;
  // Orientations that swap the axes swap the box too, and exact adds "!" to force the size: with
  // orientation 6, 800x533 becomes 533x800!.
  EXPECT_EQ(Steps(turned, true), (std::vector<std::string>{
      "/p/a.jpg[0]", "-auto-orient", "-background", "#FFFFFF", "-alpha", "remove", "-resize", "533x800!"}));
  turned.orientation = 3;  // upside down: the size stays
  // Index 7 is the size: path, -auto-orient, -background, #FFFFFF, -alpha, remove, -resize, then
  // the box.
  EXPECT_EQ(Steps(turned, true)[7], "800x533!");

  // Formats whose orientation not every ImageMagick reads: the turn itself.
  turned.turn_outright = true;
  for (const auto& [orientation, turn] : std::vector<std::pair<int, std::vector<std::string>>>{
           {2, {"-flop"}}, {3, {"-rotate", "180"}}, {4, {"-flip"}}, {5, {"-transpose"}},
           {6, {"-rotate", "90"}}, {7, {"-transverse"}}, {8, {"-rotate", "270"}}}) {
    // With turn_outright the turn is written as a transform followed by +profile exif, so the
    // stored orientation is not applied on top of the turn.
    turned.orientation = orientation;
    std::vector<std::string> expected = {"/p/a.jpg[0]"};
    expected.insert(expected.end(), turn.begin(), turn.end());
    expected.insert(expected.end(), {"+profile", "exif", "-background"});
    const std::vector<std::string> steps = Steps(turned, false);
    // Only the prefix up to -background is compared; what follows is the same resize as in the
    // cases above.
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + expected.size()), expected);
  }

  SourceSteps icon;
  icon.picture = 3;
  // The picture index goes in the brackets after the path.
  EXPECT_EQ(Steps(icon, false)[0], "/p/a.jpg[3]");

  SourceSteps cmyk;
  cmyk.to_srgb = true;
  cmyk.assumed_profile = "/s/cmyk.icc";
  cmyk.srgb_profile = "/s/sRGB.icc";
  // After the resize, the assumed CMYK profile is applied first and the sRGB one second, each path
  // prefixed with "ICC:".
  EXPECT_EQ(Steps(cmyk, false), (std::vector<std::string>{
      "/p/a.jpg[0]", "-background", "#FFFFFF", "-alpha", "remove", "-resize", "800x533",
      "-profile", "ICC:/s/cmyk.icc", "-profile", "ICC:/s/sRGB.icc"}));
  cmyk.srgb_profile.clear();
  // With no sRGB profile file, the last step is the word sRGB rather than a profile path.
  EXPECT_EQ(Steps(cmyk, false).back(), "sRGB");

  SourceSteps heif;
  heif.exif_file = "/t/x.exif";
  heif.colour_profile_file = "/t/x.icc";
  // The HEIF source's own EXIF is removed and replaced, before the resize, by the EXIF and profile
  // written to scratch files; "APP1:" places the EXIF as an APP1 segment.
  EXPECT_EQ(Steps(heif, false), (std::vector<std::string>{
      "/p/a.jpg[0]", "+profile", "exif", "-profile", "APP1:/t/x.exif", "-profile", "ICC:/t/x.icc",
      "-background", "#FFFFFF", "-alpha", "remove", "-resize", "800x533"}));

  // Stripped: the pixels to sRGB by their own profile first, every profile
  // and comment gone after, and the mark set after that (see Steps).
  SourceSteps stripped;
  stripped.strip = true;
  stripped.strip_srgb_profile = "/t/sRGB.icc";
  EXPECT_EQ(Steps(stripped, false), (std::vector<std::string>{
      "/p/a.jpg[0]", "-background", "#FFFFFF", "-alpha", "remove", "-resize", "800x533",
      "-profile", "ICC:/t/sRGB.icc", "-strip"}));
  cmyk.srgb_profile = "/s/sRGB.icc";
  cmyk.strip = true;
  // With strip on a CMYK source, the sRGB profile is still applied last, just before -strip.
  const std::vector<std::string> cmyk_stripped = Steps(cmyk, false);
  EXPECT_EQ(std::vector<std::string>(cmyk_stripped.end() - 3, cmyk_stripped.end()),
            (std::vector<std::string>{"-profile", "ICC:/s/sRGB.icc", "-strip"}));
}

TEST(FittedCopyArguments, TheSearchAfterTheCopyIsWholeAndItsImageKept) {
  const CopyRecipe recipe{"/p/a.jpg", std::nullopt, "", Box{800, 533}, false, {}, {}, {}};
  const std::vector<std::string> usual = CopyArguments(recipe);
  const std::vector<std::string> fitted = FittedCopyArguments(recipe, 300000, "/t/i.jpg");
  // The copy's own steps, its mark included, unchanged; its image kept at
  // quality 100 before the search, which then starts from the top again.
  EXPECT_EQ(std::vector<std::string>(fitted.begin(), fitted.begin() + usual.size() - 1),
            std::vector<std::string>(usual.begin(), usual.end() - 1));
  EXPECT_EQ(std::vector<std::string>(fitted.begin() + usual.size() - 1, fitted.end()),
            (std::vector<std::string>{"-quality", "100", "-write", "jpg:/t/i.jpg", "+quality",
                                      "-sampling-factor", "2x2", "-define",
                                      "jpeg:extent=300000", "jpg:-"}));
  // With no file named for the kept image, the list grows by only four arguments.
  EXPECT_EQ(FittedCopyArguments(recipe, 1000, "").size(), usual.size() + 4);
  // A later step reads the kept image: "%" in its path is doubled and "JPEG:" fixes the decoder.
  // It gets the given filter, a forced size, 2x2 sampling, the trial quality and extent as the
  // byte cap.
  EXPECT_EQ(StepArguments("/t/i%.jpg", "catrom", Box{720, 480}, 85, 100000),
            (std::vector<std::string>{"-limit", "thread", "1", "JPEG:/t/i%%.jpg[0]", "-filter",
                                      "catrom", "-resize", "720x480!", "-sampling-factor", "2x2",
                                      "-quality", "85", "-define", "jpeg:extent=100000",
                                      "jpg:-"}));
}

TEST(SourceStepsOf, CmykProfilesAsFoundAndOnlyForCmyk) {
  // The CMYK profile path comes first and the sRGB path second, as the expectations show.
  const ProfileFiles found{"/s/cmyk.icc", "/s/sRGB.icc"};
  SourceTraits traits;
  auto scratch = std::make_shared<ScratchFiles>();
  // A source that is not CMYK gets no conversion.
  EXPECT_FALSE(SourceStepsOf(traits, found, scratch).to_srgb);
  traits.cmyk = true;
  SourceSteps steps = SourceStepsOf(traits, found, scratch);
  EXPECT_EQ(steps.assumed_profile, "/s/cmyk.icc");
  EXPECT_EQ(steps.srgb_profile, "/s/sRGB.icc");
  traits.has_colour_profile = true;  // its own profile is the source's
  steps = SourceStepsOf(traits, found, scratch);
  // Only the sRGB target is set; no assumed profile is added.
  EXPECT_EQ(steps.assumed_profile, "");
  EXPECT_EQ(steps.srgb_profile, "/s/sRGB.icc");
  // No CMYK profile anywhere: a plain conversion rather than a wrong one.
  traits.has_colour_profile = false;
  // When no CMYK profile is found, to_srgb stays set but srgb_profile is left empty, giving the
  // plain conversion seen above.
  steps = SourceStepsOf(traits, ProfileFiles{"", "/s/sRGB.icc"}, scratch);
  EXPECT_TRUE(steps.to_srgb);
  EXPECT_EQ(steps.srgb_profile, "");
}

}  // namespace
