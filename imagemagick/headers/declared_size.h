// The size that a file's header declares, for the formats whose header
// says it before any pixel: WebP (lossy, lossless, extended), BMP, PSD,
// TIFF (its largest picture, the one a copy is made of) and HEIC/AVIF (the
// primary image). A 10 KB WebP may declare 16383x16383.
#pragma once

#include <istream>
#include <optional>

#include "tool_arguments.h"

// Nothing for other formats, and for a header cut short before its size.
std::optional<Box> DeclaredSize(std::istream& in);
