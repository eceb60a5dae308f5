// One line in plain words for a file that got no copy, from what ImageMagick
// said about it (often a screenful, repeated per frame). ImageMagick 6 says
// phrases ("no decode delegate for this image format"); ImageMagick 7 builds
// without their message files say tags ("NoDecodeDelegateForThisImageFormat").
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kDamaged[] = "damaged or unreadable image";
inline constexpr char kTooLarge[] = "too large for ImageMagick's limits here";
// The file is within the limits, the copy that the box asks for (enlarged) is not.
inline constexpr char kCopyTooLarge[] =
    "the copy at this box size would be too large for ImageMagick's limits here";
inline constexpr char kNotAnImage[] = "not an image";
inline constexpr char kNoReader[] = "a format that the ImageMagick here cannot read";
// ImageMagick knows no reader for what it was given: for a file whose first
// bytes name an image format that is kNoReader, for any other "not an image"
// (see ReasonForKind).
inline constexpr char kFormatUnknownHere[] = "a format that ImageMagick does not know here";
inline constexpr char kRefusedByPolicy[] =
    "ImageMagick's security policy here does not allow this format";

// "ImageMagick could not run: ..." when it never got to the file: its
// program or a library it needs could not be loaded (a missing library, too
// little memory to map them, a program that cannot be executed), from its
// exit `status` and what was said; empty when it ran.
std::string ImageMagickNotRunning(int status, const std::string& imagemagick_errors);

// (A missing or unreadable source is found out before ImageMagick runs.)
std::string FailureReason(const std::string& imagemagick_errors, std::uintmax_t source_size);

// True when ImageMagick says that its own time limit ended the run.
bool MentionsTimeLimit(const std::string& imagemagick_errors);

// True for warnings of a run that succeeded which mean that part of the
// picture is missing from the copy (a JPEG cut short). Warnings about
// metadata (a colour profile, EXIF, XMP, IPTC that ImageMagick finds
// corrupt) cost the pixels nothing and are not damage.
bool MentionsDamage(const std::string& imagemagick_errors);
