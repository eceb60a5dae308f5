// A copy brought under a size limit, when the copy made as usual is over it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "copy_recipe.h"
#include "os.h"
#include "temporary_files.h"

// The copy made as usual: its bytes and its JPEG quality (0: unknown).
struct UsualCopy {
  std::uintmax_t bytes = 0;
  int quality = 0;
};

struct FittedCopy {
  std::string problem;  // why there is none; empty when `copy` holds it
  std::string how;      // "quality 84", "fewer pixels"
};

// Makes the copy of `recipe` anew in `copy` (a new partial copy of `source`
// in `folder`, which replaces the one it held), at most `limit` bytes: the
// highest quality that fits, by ImageMagick's own search; where that is
// below kQualityFloor, the largest of FewerPixelSteps that fits at the
// floor, at the highest quality that fits. Every run is bounded, and a stop
// ends the search.
FittedCopy FitUnderLimit(const std::vector<std::string>& imagemagick, const CopyRecipe& recipe,
                         const UsualCopy& usual, std::uintmax_t limit,
                         const adapter_os::HeldFolder& folder,
                         const std::filesystem::path& source, TemporaryNames& names,
                         adapter_os::PartialCopy& copy);

// What the adapter reads of a JPEG it wrote: its quality, 0 when unknown.
int QualityOf(const std::filesystem::path& jpeg);
