/*
 * Checks two classifiers and the folder planner built on them. KindOfContent sorts a file by its
 * first bytes and its name into image, camera raw, video, text, empty or unknown. PlanFolder takes
 * names together with the kinds already found and splits them into files to copy, each with an
 * output name, and files refused, each with a reason. WindowsNameProblem returns non-empty text
 * for names Windows reserves, and PlanFolder applies it when its last argument is true. Each test
 * is a table of cases run in one loop, and every failure is tagged with the case's label.
 */
#include <gtest/gtest.h>

#include "file_kind.h"
#include "folder_files.h"
#include "folder_plan.h"

namespace {

using Names = std::vector<std::string>;

// Builds a string of exactly `size` bytes so that embedded zero bytes survive; a plain literal
// would stop at the first one.
std::string Bytes(const char* text, std::size_t size) { return std::string(text, size); }

// An ISO media file's first box: size, "ftyp", major brand, version, brands.
std::string Ftyp(const std::string& major, const std::string& compatible) {
  const std::string body = "ftyp" + major + std::string(4, '\0') + compatible;
  // The box size is written big-endian in four bytes, three zeros and then one byte, so the body
  // must stay under 252 bytes. For Ftyp("heic", "mif1heic") the body is 4+4+4+8 = 20 bytes and the
  // size byte is 24. Sixteen zero bytes follow, so the head runs past the box.
  return std::string(3, '\0') + static_cast<char>(body.size() + 4) + body + std::string(16, '\0');
}

TEST(KindOfContent, ImagesVideosRawsAndTextByTheirFirstBytes) {
  struct Case {
    const char* what;
    std::string head;
    const char* name;
    FileKind kind;
  };
  const std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
      "1.0//EN\">\n<plist version=\"1.0\"><dict><key>adjustmentBaseVersion</key>";
  // Three 192-byte packets, with the loop writing 'G' at offsets 4, 196 and 388 and leaving every
  // other byte zero.
  std::string transport_stream(3 * 192, '\0');
  for (std::size_t at = 4; at < transport_stream.size(); at += 192) transport_stream[at] = 'G';
  // The same TIFF bytes are an image as scan.tif and camera raw as a.dng, so the name settles the
  // kind when the content fits both. Where the content is clear it wins: the HTML named page.jpg
  // comes out as text. "P1\n2 1\n0 1\n" is a plain PBM but "P1 agenda\n" is text, so the two-byte
  // mark alone is not enough.
  const Case cases[] = {
      {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF", "a.jpg", FileKind::kImage},
      {"PNG", "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", "a.png", FileKind::kImage},
      {"GIF", "GIF89a\x01\0", "a.gif", FileKind::kImage},
      {"TIFF", Bytes("II*\0\x08\0\0\0", 8), "scan.tif", FileKind::kImage},
      {"WebP", Bytes("RIFF\x10\0\0\0WEBPVP8 ", 16), "a.webp", FileKind::kImage},
      {"BMP", Bytes("BM\x36\x10\0\0\0\0\0\0\x36\0\0\0", 14), "a.bmp", FileKind::kImage},
      {"HEIC", Ftyp("heic", "mif1heic"), "IMG_0001.HEIC", FileKind::kImage},
      {"HEIC by a compatible brand", Ftyp("msf1", "msf1hevc"), "a.heic", FileKind::kImage},
      {"AVIF", Ftyp("avif", "avifmif1miaf"), "a.avif", FileKind::kImage},
      {"PSD", "8BPS\0\x01", "a.psd", FileKind::kImage},
      {"ICO", Bytes("\0\0\1\0\1\0\x10\x10", 8), "favicon.ico", FileKind::kImage},
      {"SVG", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">", "a.svg",
       FileKind::kImage},
      {"SVG without a declaration", "  <svg width=\"10\">", "a.svg", FileKind::kImage},
      {"PGM", Bytes("P5\n2 1\n255\n\0\xff", 13), "a.pgm", FileKind::kImage},
      {"plain PBM", "P1\n2 1\n0 1\n", "a.pbm", FileKind::kImage},
      {"a note that starts like one", "P1 agenda\n", "notes.txt", FileKind::kText},
      {"CR2", Bytes("II*\0\x10\0\0\0CR\x02\0", 12), "IMG_1.CR2", FileKind::kCameraRaw},
      {"NEF (TIFF inside)", Bytes("MM\0*\0\0\0\x08", 8), "DSC_1.NEF", FileKind::kCameraRaw},
      {"DNG (TIFF inside)", Bytes("II*\0\x08\0\0\0", 8), "a.dng", FileKind::kCameraRaw},
      {"CR3", Ftyp("crx ", "crx isom"), "IMG_1.CR3", FileKind::kCameraRaw},
      {"RAF", "FUJIFILMCCD-RAW 0201", "a.raf", FileKind::kCameraRaw},
      {"ORF", Bytes("IIRO\x08\0\0\0", 8), "a.orf", FileKind::kCameraRaw},
      {"RW2", Bytes("IIU\0\x08\0\0\0", 8), "a.rw2", FileKind::kCameraRaw},
      {"MOV", Ftyp("qt  ", "qt  "), "IMG_0001.MOV", FileKind::kVideo},
      {"MP4", Ftyp("isom", "isomiso2avc1mp41"), "a.mp4", FileKind::kVideo},
      {"old MOV", Bytes("\0\0\0\x08wide\0\0\0\0mdat", 16), "a.mov", FileKind::kVideo},
      {"AVI", Bytes("RIFF\x10\0\0\0AVI LIST", 16), "a.avi", FileKind::kVideo},
      {"MKV/WebM", "\x1A\x45\xDF\xA3\x9F\x42\x86\x81", "a.webm", FileKind::kVideo},
      {"MTS", transport_stream, "00001.MTS", FileKind::kVideo},
      {"AAE", plist, "IMG_0001.AAE", FileKind::kText},
      {"XMP", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">", "IMG_0002.xmp", FileKind::kText},
      {"XMP packet", "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>",
       "a.xmp", FileKind::kText},
      {"HTML", "<!DOCTYPE html>\n<html><body>", "page.jpg", FileKind::kText},
      {"notes", "Holiday 2024\nday one\n", "notes.txt", FileKind::kText},
      {"empty", "", "a.jpg", FileKind::kEmpty},
      {"no mark known", Bytes("\x01\0\x09\0\0\0\0\0\0\0\x10\0", 12), "a.pcd", FileKind::kUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(KindOfContent(c.head, c.name), c.kind) << c.what;
}

// Images are copied first in name order, and camera raws and unknown kinds come after them;
// IMG_1.CR2 sorts before IMG_1.JPG yet is copied second. Each copy gets a .jpg name from its own
// base name with its case kept, and names may repeat. Text and video files are refused.
TEST(PlanFolder, ImagesTakeTheirNamesFirstInNameOrder) {
  struct Case {
    const char* what;
    Names files;
    std::vector<FileKind> kinds;
    Names copied, names, refused;
  };
  const FileKind image = FileKind::kImage, video = FileKind::kVideo, text = FileKind::kText,
                 unknown = FileKind::kUnknown, raw = FileKind::kCameraRaw;
  const Case cases[] = {
      {"phone export", {"IMG_0001.AAE", "IMG_0001.HEIC", "IMG_0001.MOV"}, {text, image, video},
       {"IMG_0001.HEIC"}, {"IMG_0001.jpg"}, {"IMG_0001.AAE", "IMG_0001.MOV"}},
      {"raw beside its JPEG", {"IMG_1.CR2", "IMG_1.JPG"}, {raw, image},
       {"IMG_1.JPG", "IMG_1.CR2"}, {"IMG_1.jpg", "IMG_1.jpg"}, {}},
      {"unknown after images", {"a.tga", "a.tif"}, {unknown, image},
       {"a.tif", "a.tga"}, {"a.jpg", "a.jpg"}, {}},
      {"case folded", {"Photo.JPG", "photo.png"}, {image, image},
       {"Photo.JPG", "photo.png"}, {"Photo.jpg", "photo.jpg"}, {}},
      {"only a sidecar", {"IMG_0002.xmp"}, {text}, {}, {}, {"IMG_0002.xmp"}},
      {"nothing", {}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    const FolderPlan plan = PlanFolder(c.files, c.kinds, false);
    EXPECT_EQ(plan.files, c.copied) << c.what;
    EXPECT_EQ(plan.names, c.names) << c.what;
    EXPECT_EQ(plan.refused, c.refused) << c.what;
    // Every input lands in exactly one of the two lists, the empty folder included.
    EXPECT_EQ(plan.files.size() + plan.refused.size(), c.files.size()) << c.what;
  }
  const FolderPlan phone = PlanFolder({"IMG_0001.AAE", "IMG_0001.HEIC", "IMG_0001.MOV"},
                                      {text, image, video}, false);
  // Reasons line up with refused, one per refused file in the same order, and a video gets its own
  // wording.
  EXPECT_EQ(phone.reasons, (Names{"not an image", "a video, not an image"}));
}

TEST(WindowsNameProblem, DeviceNamesAndTrailingDotsOrSpaces) {
  const std::pair<const char*, bool> cases[] = {
      {"CON.jpg", true}, {"aux.png", true},   {"nul", true},       {"Com1.gif", true},
      {"lpt9.jpg", true}, {"trail.jpg.", true}, {"space.jpg ", true}, {"CON .jpg", true},
      {"console.jpg", false}, {"com10.jpg", false}, {"com0.jpg", false}, {"a.b.jpg", false},
      {"photo.jpg", false},
  };
  // Only COM and LPT followed by 1 to 9 count as device names. A device name is matched without
  // regard to case before the first dot, even with a space after it as in "CON .jpg". A name
  // ending in a dot or a space is flagged too.
  for (const auto& [name, refused] : cases) EXPECT_EQ(!WindowsNameProblem(name).empty(), refused) << name;
  // With the last argument true, names that WindowsNameProblem flags are refused instead of
  // copied, and the rest keep their order.
  const FolderPlan plan = PlanFolder({"CON.jpg", "a.jpg", "trail.jpg."},
                                     {FileKind::kImage, FileKind::kImage, FileKind::kImage}, true);
  EXPECT_EQ(plan.files, Names{"a.jpg"});
  EXPECT_EQ(plan.refused, (Names{"CON.jpg", "trail.jpg."}));
}

}  // namespace
