// The size that a file's header declares, for the formats whose header
// says it before any pixel: WebP (lossy, lossless, extended), BMP, PSD,
// TIFF and icon files (their largest picture, the one a copy is made of; an
// icon's PNG by its own header) and HEIC/AVIF (the primary image). A 10 KB
// WebP may declare 16383x16383, a small icon hold a 16000x8000 PNG.
#pragma once

#include <istream>
#include <optional>

#include "tool_arguments.h"

// Nothing for other formats, and for a header cut short before its size.
std::optional<Box> DeclaredSize(std::istream& in);
