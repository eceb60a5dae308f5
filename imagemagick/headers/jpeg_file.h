// What the adapter reads of a JPEG file itself: its size, from the header,
// and whether a written copy is whole.
#pragma once

#include <functional>
#include <istream>
#include <optional>

#include "tool_arguments.h"

// Width and height from the frame header; nothing when `in` holds no JPEG.
std::optional<Box> ReadJpegDimensions(std::istream& in);

// True when `in` holds a JPEG whose headers are intact up to the image data
// and that ends with the end-of-image marker: a copy that was cut short
// (a full disk, a killed encoder) fails this.
bool IsCompleteJpeg(std::istream& in);

// Called with each header segment's marker, the length of its body and the
// stream at that body; returns true to stop the walk there.
using JpegSegmentVisitor = std::function<bool(int marker, long length, std::istream& body)>;

// Walks a JPEG's header segments, from its start-of-image marker up to its
// image data (the start-of-scan marker, whose marker it returns). Returns the
// marker where `on_segment` stopped it; -1 where the stream breaks off or
// holds no JPEG.
int WalkJpegSegments(std::istream& in, const JpegSegmentVisitor& on_segment);

// A frame header (SOF0-SOF15): the image's size and number of components.
bool IsJpegFrameHeader(int marker);
