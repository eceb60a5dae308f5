/*
 * Walks a JPEG's marker segments from its start-of-image marker to its start-of-scan marker. It
 * gives each header segment's body to a visitor, then seeks to the segment's end, so a visitor may
 * read any part of the body or none. The size reader stops the walk at the first frame header. The
 * completeness check first looks at the file's last two bytes, then rewinds to offset 0 and walks
 * the headers.
 */
#include "jpeg_file.h"

#include "stream_bytes.h"

namespace {

constexpr int kStartOfImage = 0xD8;
constexpr int kEndOfImage = 0xD9;
constexpr int kStartOfScan = 0xDA;

// These markers carry no length field, so the walk reads the next marker straight after them.
bool HasNoLength(int marker) {
  return marker == 0x01 || (marker >= 0xD0 && marker <= kEndOfImage);
}

bool StartsWithStartOfImage(std::istream& in) {
  return ReadByte(in) == 0xFF && ReadByte(in) == kStartOfImage;
}

// The next marker code, past any fill bytes; -1 where the stream breaks off.
int ReadMarker(std::istream& in) {
  if (ReadByte(in) != 0xFF) return -1;
  int marker = ReadByte(in);
  while (marker == 0xFF) marker = ReadByte(in);
  return marker;
}

}  // namespace

bool IsJpegFrameHeader(int marker) {
  // SOF0-SOF15 but DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

int WalkJpegSegments(std::istream& in, const JpegSegmentVisitor& on_segment) {
  if (!StartsWithStartOfImage(in)) return -1;
  for (;;) {
    const int marker = ReadMarker(in);
    if (marker < 0 || marker == kEndOfImage) return -1;
    if (HasNoLength(marker)) continue;
    const long length = ReadBigEndian16(in);
    // The length counts its own two bytes, so 2 is an empty body and anything lower is no segment;
    // the -1 of a short read fails here too.
    if (length < 2) return -1;
    const std::streampos body = in.tellg();
    if (marker == kStartOfScan) return marker;
    if (on_segment(marker, length - 2, in)) return marker;
    // A visitor may have read to the end and set eof, which would make the seek fail.
    in.clear();
    in.seekg(body + std::streamoff(length - 2));
    if (!in) return -1;
  }
}

std::optional<Box> ReadJpegDimensions(std::istream& in) {
  std::optional<Box> found;
  WalkJpegSegments(in, [&found](int marker, long, std::istream& frame) {
    if (!IsJpegFrameHeader(marker)) return false;
    ReadByte(frame);  // sample precision
    const long height = ReadBigEndian16(frame);
    const long width = ReadBigEndian16(frame);
    if (width > 0 && height > 0) found = Box{width, height};
    return true;
  });
  return found;
}

bool IsCompleteJpeg(std::istream& in) {
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 4) return false;
  in.seekg(size - 2);
  if (ReadByte(in) != 0xFF || ReadByte(in) != kEndOfImage) return false;
  in.clear();
  in.seekg(0);
  bool has_frame = false;
  const int reached = WalkJpegSegments(in, [&has_frame](int marker, long, std::istream&) {
    has_frame = has_frame || IsJpegFrameHeader(marker);
    return false;
  });
  // After a frame header, the walk must reach the image data without reading into the final two
  // bytes; e.g. a 1000-byte file whose start-of-scan length ends past offset 998 fails.
  return reached == kStartOfScan && has_frame && in.tellg() <= size - 2;
}
