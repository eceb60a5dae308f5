// A worker's share of a folder: many copies by few ImageMagick processes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "make_copy.h"
#include "os.h"
#include "temporary_files.h"

struct CopyJob {
  std::filesystem::path source;
  std::filesystem::path target;
};

// Makes the copies of `jobs` as MakeCopy would, one ImageMagick process for
// all of them where it can. A source that fails costs only itself: the copies
// of the others that came out whole, each of its own source, are kept, and
// the failing one is made again alone, so that its reason is its own.
// `finished` hears of each job as its outcome is settled; `read`, when
// given, hears (from another thread, at most once per job) that ImageMagick
// has made a job's image, before its outcome is settled.
// The targets are in `folder`, reached by its Reach(). A copy over the
// size limit of `sharing` is made anew by itself, to fit.
void MakeCopies(const std::vector<std::string>& imagemagick, const std::vector<CopyJob>& jobs,
                const adapter_os::HeldFolder& folder, const Box& box, const std::string& filter,
                const SharingOptions& sharing, TemporaryNames& names,
                const std::function<void(std::size_t, const CopyOutcome&)>& finished,
                const std::function<void(std::size_t)>& read = {});
