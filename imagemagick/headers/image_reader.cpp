#include "image_reader.h"

#include <cctype>

#include "file_kind.h"

namespace {

bool StartsWith(const std::string& text, const std::string& prefix, std::size_t at = 0) {
  return text.size() >= at + prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

// HEIF files name their coding among the brands of their first box.
std::string HeifReader(const std::string& head) {
  for (std::size_t at = 8; at + 4 <= head.size() && at < 64; at += 4) {
    if (head.compare(at, 4, "avif") == 0 || head.compare(at, 4, "avis") == 0) return "AVIF";
  }
  return "HEIC";
}

// Image text: SVG, XPM or Netpbm, the only text KindOfContent takes for an image.
std::string TextReader(const std::string& head) {
  std::size_t start = StartsWith(head, "\xEF\xBB\xBF") ? 3 : 0;
  while (start < head.size() && std::isspace(static_cast<unsigned char>(head[start]))) ++start;
  if (StartsWith(head, "/* XPM */", start)) return "XPM";
  if (head.size() > 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7') return "PNM";
  return "SVG";
}

}  // namespace

std::string ReaderOfContent(const std::string& head, const std::string& name) {
  const FileKind kind = KindOfContent(head, name);
  if (kind == FileKind::kCameraRaw) return "DNG";
  // Documents name their reader too; ImageMagick's security policy closes it.
  if (StartsWith(head, "%PDF")) return "PDF";
  if (StartsWith(head, "%!PS")) return "PS";
  if (kind != FileKind::kImage) return {};
  static const struct {
    std::string mark;
    const char* reader;
  } kMarks[] = {
      {"\xFF\xD8", "JPEG"}, {"\x89PNG\r\n\x1a\n", "PNG"}, {"GIF87a", "GIF"}, {"GIF89a", "GIF"},
      {"8BPS", "PSD"}, {std::string("\0\0\1\0", 4), "ICO"}, {std::string("\0\0\2\0", 4), "CUR"},
      {"\x8AMNG", "MNG"}, {"\x8BJNG", "JNG"}, {std::string("\0\0\0\x0cjP  ", 8), "JP2"},
      {"\xFF\x4F\xFF\x51", "J2K"}, {"\xFF\x0A", "JXL"}, {std::string("\0\0\0\x0cJXL ", 8), "JXL"},
      {"v/1\x01", "EXR"}, {"#?RADIANCE", "HDR"}, {"#?RGBE", "HDR"}, {"DDS ", "DDS"},
      {"qoif", "QOI"}, {"gimp xcf", "XCF"}, {"SIMPLE  =", "FITS"},
      {std::string("II*\0", 4), "TIFF"}, {std::string("MM\0*", 4), "TIFF"},
      {std::string("II+\0", 4), "TIFF"}, {std::string("MM\0+", 4), "TIFF"},
  };
  for (const auto& mark : kMarks) {
    if (StartsWith(head, mark.mark)) return mark.reader;
  }
  if (StartsWith(head, "RIFF")) return "WEBP";
  if (StartsWith(head, "ftyp", 4)) return HeifReader(head);
  if (StartsWith(head, "BM")) return "BMP";
  if (StartsWith(head, "\x0A")) return "PCX";
  return TextReader(head);
}

bool NeedsNameOfItsOwn(const std::string& path, bool reader_named) {
  std::size_t start = StartsWith(path, "\\\\?\\") ? 4 : 0;
  if (path.find_first_of("*?[]{}", start) != std::string::npos) return true;
  // A Windows drive ("C:") is no format; any other colon may be, unless a reader is named.
  if (path.size() >= start + 2 && std::isalpha(static_cast<unsigned char>(path[start])) &&
      path[start + 1] == ':') {
    start += 2;
  }
  return !reader_named && path.find(':', start) != std::string::npos;
}
