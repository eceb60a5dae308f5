// The files one batch run of ImageMagick writes: the copies, partial in the
// folder they go into, and what it prints and records, in the run's own
// folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "copy_batches.h"
#include "os.h"
#include "temporary_files.h"

// What one batch run writes: what it prints, and per job a partial copy
// and the record of the image it was made of.
struct BatchFiles {
  std::filesystem::path printed;
  std::vector<adapter_os::PartialCopy> copies;
  std::vector<std::string> outputs;  // the copies as ImageMagick is given them
  std::vector<std::filesystem::path> records;
  std::vector<std::string> record_names;  // as ImageMagick is given them
  // Per job: the copy fitted under the size limit, for a recipe with a fit_limit.
  std::vector<adapter_os::PartialCopy> fitted;
  std::vector<std::string> fitted_outputs;  // empty for the others
};

// Creates the batch's files for `batch` (indexes into `jobs`), the copies in
// `folder`; false, with none left behind, when a name cannot be had or
// ImageMagick would not write to it as it stands.
bool CreateBatchFiles(const std::vector<CopyJob>& jobs, const std::vector<std::size_t>& batch,
                      const std::vector<CopyRecipe>& recipes,
                      const adapter_os::HeldFolder& folder, TemporaryNames& names,
                      BatchFiles& files);

// Whether job `i` of the batch has its copy whole and recorded as made of
// its own source. The record is written whole before the copy is begun.
bool CopyVouchedFor(const BatchFiles& files, std::size_t i, const std::string& source);

// Removes `files`, those that are there.
void RemoveFiles(const std::vector<std::filesystem::path>& files);
