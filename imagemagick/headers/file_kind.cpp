#include "file_kind.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "failure_reason.h"
#include "stream_bytes.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix, std::size_t at = 0) {
  return text.size() >= at + prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

std::string LowerExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// ISO media files (MP4, MOV, HEIC, AVIF, CR3) say what they are in their
// first box: "ftyp", a major brand and compatible brands.
FileKind KindOfIsoMedia(const std::string& head) {
  const std::string brand = head.substr(8, 4);
  if (brand == "crx ") return FileKind::kCameraRaw;
  static const char* const kImageBrands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis",
                                             "mif1", "msf1", "avif", "avis", "mif2"};
  const std::size_t box_end = std::min<std::size_t>(
      head.size(), (static_cast<unsigned char>(head[2]) << 8) | static_cast<unsigned char>(head[3]));
  for (std::size_t at = 8; at + 4 <= box_end; at += 4) {
    if (at == 12) continue;  // the minor version
    for (const char* image : kImageBrands) {
      if (head.compare(at, 4, image) == 0) return FileKind::kImage;
    }
  }
  return FileKind::kVideo;
}

// A transport stream (camcorders' MTS, M2TS): a sync byte every 188 bytes,
// after a 4-byte time code in M2TS.
bool IsTransportStream(const std::string& head) {
  for (const std::size_t start : {std::size_t{0}, std::size_t{4}}) {
    const std::size_t packet = start == 0 ? 188 : 192;
    if (head.size() <= start + 2 * packet) continue;
    bool synced = true;
    for (std::size_t at = start; at < start + 3 * packet; at += packet) synced &= head[at] == 'G';
    if (synced) return true;
  }
  return false;
}

bool LooksLikeText(const std::string& head) {
  return std::none_of(head.begin(), head.end(), [](char c) {
    const unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r' && byte != '\f' &&
           byte != 0x1B;
  });
}

// Text ImageMagick draws a picture from: SVG, XPM.
bool IsImageText(const std::string& head) {
  std::size_t start = StartsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
  while (start < head.size() && std::isspace(static_cast<unsigned char>(head[start]))) ++start;
  const std::string text = head.substr(start);
  if ((StartsWith(text, "<?xml") || StartsWith(text, "<svg") || StartsWith(text, "<!DOCTYPE svg") ||
       StartsWith(text, "<!--")) &&
      text.find("<svg") != std::string::npos) {
    return true;
  }
  return StartsWith(text, "/* XPM */");
}

// Netpbm: "P1" to "P7", blanks, then its width (or a comment, or P7's
// "WIDTH"); the pixels after it as text or bytes. ("P1 agenda" is a note.)
bool IsNetpbm(const std::string& head) {
  if (head.size() < 4 || head[0] != 'P' || head[1] < '1' || head[1] > '7' ||
      !std::isspace(static_cast<unsigned char>(head[2]))) {
    return false;
  }
  std::size_t at = 3;
  while (at < head.size() && std::isspace(static_cast<unsigned char>(head[at]))) ++at;
  return at < head.size() && (std::isdigit(static_cast<unsigned char>(head[at])) ||
                              head[at] == '#' || StartsWith(head, "WIDTH", at));
}

FileKind KindOfTiff(const std::string& name) {
  static const char* const kRawExtensions[] = {"cr2", "nef", "nrw", "arw", "srf", "sr2", "dng",
                                               "pef", "3fr", "erf", "kdc", "dcr", "mos", "iiq",
                                               "srw", "mef", "rwl", "raw"};
  const std::string extension = LowerExtension(name);
  for (const char* raw : kRawExtensions) {
    if (extension == raw) return FileKind::kCameraRaw;
  }
  return FileKind::kImage;
}

}  // namespace

FileKind KindOfContent(const std::string& head, const std::string& name) {
  if (head.empty()) return FileKind::kEmpty;
  // Camera raw files with marks of their own (before TIFF: some are TIFF-like).
  if (StartsWith(head, "FUJIFILMCCD-RAW") || StartsWith(head, "IIRO") ||
      StartsWith(head, "IIRS") || StartsWith(head, "MMOR") || StartsWith(head, std::string("IIU\0", 4)) ||
      StartsWith(head, std::string("II\x1a\0\0\0HEAPCCDR", 14)) ||
      (StartsWith(head, std::string("II*\0", 4)) && StartsWith(head, "CR", 8))) {
    return FileKind::kCameraRaw;
  }
  if (StartsWith(head, std::string("II*\0", 4)) || StartsWith(head, std::string("MM\0*", 4)) ||
      StartsWith(head, std::string("II+\0", 4)) || StartsWith(head, std::string("MM\0+", 4))) {
    return KindOfTiff(name);
  }
  // A JPEG's start of image (FF D8) alone: one whose first marker is spoilt
  // is a damaged JPEG.
  static const std::string kImageMarks[] = {
      "\xFF\xD8", "\x89PNG\r\n\x1a\n", "GIF87a", "GIF89a", "8BPS",
      "\x8AMNG", "\x8BJNG", std::string("\0\0\0\x0cjP  ", 8), "\xFF\x4F\xFF\x51",
      "\xFF\x0A", std::string("\0\0\0\x0cJXL ", 8), "v/1\x01", "#?RADIANCE", "#?RGBE",
      "DDS ", "qoif", "gimp xcf", "SIMPLE  =",
  };
  for (const std::string& mark : kImageMarks) {
    if (StartsWith(head, mark)) return FileKind::kImage;
  }
  // ICO and CUR: their mark and at least one picture (a TGA begins with the
  // same four bytes, then no colour map: zeros).
  if ((StartsWith(head, std::string("\0\0\1\0", 4)) || StartsWith(head, std::string("\0\0\2\0", 4))) &&
      head.size() >= 6 && (head[4] != '\0' || head[5] != '\0')) {
    return FileKind::kImage;
  }
  // Documents: ImageMagick's policy here decides.
  if (StartsWith(head, "%PDF") || StartsWith(head, "%!PS")) return FileKind::kUnknown;
  if (StartsWith(head, "RIFF") && head.size() >= 12) {
    if (StartsWith(head, "WEBP", 8)) return FileKind::kImage;
    if (StartsWith(head, "AVI ", 8)) return FileKind::kVideo;
  }
  if (head.size() >= 12 && StartsWith(head, "ftyp", 4)) return KindOfIsoMedia(head);
  // QuickTime files of old start with their movie or data box.
  for (const char* box : {"moov", "mdat", "wide", "free", "skip", "pnot"}) {
    if (StartsWith(head, box, 4)) return FileKind::kVideo;
  }
  static const std::string kVideoMarks[] = {
      "\x1A\x45\xDF\xA3", std::string("\0\0\1\xBA", 4), "FLV\x01",
      "\x30\x26\xB2\x75\x8E\x66\xCF\x11",
  };
  for (const std::string& mark : kVideoMarks) {
    if (StartsWith(head, mark)) return FileKind::kVideo;
  }
  if (IsTransportStream(head)) return FileKind::kVideo;
  if (IsImageText(head) || IsNetpbm(head)) return FileKind::kImage;
  if (LooksLikeText(head)) return FileKind::kText;
  // Marks of two bytes are weak: asked only of files that are not text.
  if (StartsWith(head, "BM") || (head.size() >= 3 && head[0] == '\x0A' && head[2] == '\x01')) {
    return FileKind::kImage;
  }
  return FileKind::kUnknown;
}

FileKind KindOfFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string head = ReadBytes(in, 4096);
  if (!in && head.empty() && !in.eof()) return FileKind::kUnknown;  // unreadable: ImageMagick says why
  return KindOfContent(head, file.filename().u8string());
}

bool TakesCopyNameFirst(FileKind kind) { return kind == FileKind::kImage; }

std::string ReasonWithoutTrying(FileKind kind) {
  switch (kind) {
    case FileKind::kVideo: return "a video, not an image";
    case FileKind::kText: return kNotAnImage;
    case FileKind::kEmpty: return "empty file";
    default: return {};
  }
}

std::string ReasonForKind(FileKind kind, const std::string& reason) {
  // The adapter's policy refuses the readers that draw or run helper
  // programs (SVG, raw decoders): for an image, its format is then one that
  // the ImageMagick here cannot read.
  const bool refused = reason == kRefusedByPolicy;
  const bool unreadable = reason == kDamaged || reason == kNotAnImage || reason == kNoReader ||
                          reason == kFormatUnknownHere || refused;
  if (kind == FileKind::kCameraRaw && unreadable) {
    return "a camera raw file that the ImageMagick here cannot read";
  }
  if (kind == FileKind::kImage && refused) return kNoReader;
  // An image by its first bytes that ImageMagick calls none is damaged (its
  // header spoilt); one whose format it knows no reader for is in a format
  // that it cannot read here (JPEG XL, HEIC without its library). Neither is
  // "not an image".
  if (kind == FileKind::kImage && reason == kNotAnImage) return kDamaged;
  if (reason == kFormatUnknownHere) return kind == FileKind::kImage ? kNoReader : kNotAnImage;
  return reason;
}
