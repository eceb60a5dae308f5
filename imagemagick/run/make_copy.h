// One source, one copy: whole or not at all.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "copy_arguments.h"
#include "copy_recipe.h"
#include "fit_copy.h"
#include "os.h"
#include "temporary_files.h"
#include "tool_arguments.h"

struct CopyOutcome {
  CopyOutcome() = default;
  CopyOutcome(bool made_, std::string problem_, std::string fitted_ = {})
      : made(made_), problem(std::move(problem_)), fitted(std::move(fitted_)) {}
  bool made = false;
  std::string problem;  // why there is no copy, or what is wrong with the one made
  std::string fitted;   // what the copy took to stay under the size limit, if anything
};

// Writes the copy of `source` that fits `box` under a temporary name in
// `folder`, and renames it there to the file name of `target` only when
// ImageMagick succeeded and the file is a whole JPEG. On any failure the
// temporary file is removed and an older `target` stays as it was. With a
// size limit, a copy over it is made anew to fit (fit_copy.h);
// `over_limit`, when its bytes are known, is the usual copy made already
// (by a batch) and found over the limit.
CopyOutcome MakeCopy(const std::vector<std::string>& imagemagick,
                     const std::filesystem::path& source, const std::filesystem::path& target,
                     const adapter_os::HeldFolder& folder, const Box& box,
                     const std::string& filter, const SharingOptions& sharing,
                     TemporaryNames& names, const UsualCopy& over_limit = {});

// Why `source` gets no copy, found without ImageMagick (missing, a folder,
// unreadable, no reader named by its first bytes or none that the policy
// allows, or beyond the limits from its header); empty when ImageMagick is
// to try.
std::string ProblemBeforeImageMagick(const std::filesystem::path& source,
                                     const CopyRecipe& recipe);

// `imagemagick` with the resource limits of every run, the time limit of a
// run over `sources` sources among them, then `args`.
std::vector<std::string> ImageMagickRun(const std::vector<std::string>& imagemagick,
                                        const std::vector<std::string>& args,
                                        std::size_t sources = 1);

bool IsWholeJpeg(const std::filesystem::path& file);

// The whole of `file`; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& file);

// The folder a temporary file for `target` goes into: beside it.
std::filesystem::path FolderOf(const std::filesystem::path& target);
