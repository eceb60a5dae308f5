// What a file is, told by its first bytes: phones and cameras put videos,
// sidecars (XMP, AAE) and raw files beside the photos, and ImageMagick would
// read some of them as blank pictures or fail on them with a misleading word.
#pragma once

#include <filesystem>
#include <string>

enum class FileKind {
  kImage,      // a format ImageMagick reads: JPEG, PNG, GIF, TIFF, WebP, HEIC...
  kCameraRaw,  // CR2, CR3, NEF, ARW, DNG, RAF, ORF, RW2...: ImageMagick may lack a reader
  kVideo,      // MOV, MP4, AVI, MKV/WebM, MTS
  kText,       // sidecars, notes, web pages: no picture at all
  kEmpty,
  kUnknown,    // none of these: ImageMagick is asked (TGA and the like have no mark)
};

// From up to the first 4 KiB of a file and its name (the name only tells
// TIFF-based raw files from plain TIFF).
FileKind KindOfContent(const std::string& head, const std::string& name);
FileKind KindOfFile(const std::filesystem::path& file);

// Images take their copy names first, so that a sidecar or a video never
// holds the plain name of a photo's copy.
bool TakesCopyNameFirst(FileKind kind);

// Why a file of this kind gets no copy without ImageMagick being asked;
// empty when it is asked.
std::string ReasonWithoutTrying(FileKind kind);

// The reason to show when ImageMagick made no copy of a file of this kind and
// said `reason` (from FailureReason).
std::string ReasonForKind(FileKind kind, const std::string& reason);
