// The environment ImageMagick runs in: the adapter's own, plus what makes
// ImageMagick cheaper to run. Plain text functions, so that each addition
// is a line of ImageMagickEnvironment and a row of a table test.
#pragma once

#include <string>
#include <vector>

// What the host says about memory: its huge pages, as the OS file reads
// them, and its C library.
struct MemoryHost {
  // The kernel's transparent huge page mode as its file shows it
  // ("always [madvise] never"); "" when it cannot be read.
  std::string transparent_huge_pages;
  // The C library's version ("2.36"); "" when it is not glibc.
  std::string glibc_version;
};

// Whether malloc may be asked for transparent huge pages: the kernel gives
// them (mode always or madvise) and glibc knows the tunable (2.35 and later).
bool HugePagesHelp(const MemoryHost& host);

// Whether glibc takes malloc tunables (2.26 and later).
bool MallocTunablesApply(const MemoryHost& host);

// Adds `tunable`=`value` to GLIBC_TUNABLES in `environment` ("NAME=value"
// entries), keeping every tunable already there; a tunable the user set
// keeps the user's value.
void AddGlibcTunable(std::vector<std::string>& environment, const std::string& tunable,
                     const std::string& value);

// The names of the entries ("NAME=value") of `environment` that no
// ImageMagick run keeps: ImageMagick's own settings (MAGICK_*, any case, as
// Windows ignores it), which could lead it to other policies, coders and
// limits than the adapter's. The adapter then sets its own.
std::vector<std::string> OutsideImageMagickSettings(const std::vector<std::string>& environment);

// The environment of an ImageMagick run, from the adapter's own.
std::vector<std::string> ImageMagickEnvironment(const std::vector<std::string>& parent,
                                                const MemoryHost& host);
