// How many copies one ImageMagick command line takes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "copy_arguments.h"
#include "copy_batches.h"

// How many of `batch` (indexes into `jobs` and `recipes`), from the first,
// one command line of at most `longest` characters takes, at least one; an
// estimate with room to spare (each copy's words besides its own, the
// temporary file's name, the quotes). `longest` is the system's
// (adapter_os::LongestCommandLine()).
std::size_t FittingCount(const std::vector<std::string>& imagemagick,
                         const std::vector<CopyJob>& jobs, const std::vector<CopyRecipe>& recipes,
                         const std::vector<std::size_t>& batch, std::size_t longest);
