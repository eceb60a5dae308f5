// Which of ImageMagick's readers a file is given to, named by its own first
// bytes: ImageMagick would otherwise pick one by what it finds in the
// content or the name, and some of its readers draw, script, fetch or run
// what a file says.
#pragma once

#include <string>

// ImageMagick's name of the reader for a file whose first bytes are `head`
// ("JPEG", "PNG", "HEIC", ...; "DNG" for camera raw files, "PDF" and "PS"
// for documents); empty for anything else, which no reader ever reads
// (ImageMagick would pick one by the name or by what it finds inside).
// Whether the reader is allowed is the security policy's to say
// (policy_rules.h). `name` only tells TIFF-based raw files from plain TIFF.
std::string ReaderOfContent(const std::string& head, const std::string& name);

// Whether ImageMagick would take the path `path` (as handed to it, without
// a frame selection) for another file, or for several: a name with a
// pattern (* ? [ ] { }), which ImageMagick expands or reads as a frame
// selection; without a reader named, also one with a ":" after its root,
// which ImageMagick reads as a format prefix. Windows' "\\?\" is no pattern.
bool NeedsNameOfItsOwn(const std::string& path, bool reader_named);
