/*
 * Makes and checks one ImageMagick batch run's temporary files: per job a partial copy, a record
 * and, under a fit limit, a second partial copy. CreateBatchFiles makes them all, or undoes them
 * when one cannot be made or named plainly; CopyVouchedFor checks a copy against its record.
 */
#include "batch_files.h"

#include "batch_messages.h"
#include "copy_arguments.h"
#include "make_copy.h"
#include "partial_copy.h"

namespace fs = std::filesystem;

void RemoveFiles(const std::vector<fs::path>& files) {
  std::error_code ignored;
  for (const fs::path& file : files) fs::remove(file, ignored);
}

bool CopyVouchedFor(const BatchFiles& files, std::size_t i, const std::string& source) {
  std::error_code error;  // not begun yet: the cheapest look first
  const fs::path copy = files.copies[i].ReadAs();
  // An empty or missing copy is rejected before it or its record is read.
  if (fs::file_size(copy, error) == 0 || error) return false;
  return IsWholeJpeg(copy) && ReadAll(files.records[i]) == BatchRecord(i, source);
}

bool CreateBatchFiles(const std::vector<CopyJob>& jobs, const std::vector<std::size_t>& batch,
                      const std::vector<CopyRecipe>& recipes,
                      const adapter_os::HeldFolder& folder, TemporaryNames& names,
                      BatchFiles& files) {
  // What ImageMagick prints and records is the run's own, beside no copy.
  std::error_code no_folder;
  const fs::path run_folder = fs::temp_directory_path(no_folder);
  std::string why;
  // Without a temporary folder, printed stays empty and the call ends with nothing made.
  if (!no_folder) files.printed = NewTemporaryFile(names, run_folder, ".txt", why);
  if (files.printed.empty()) return false;
  for (const std::size_t job : batch) {
    adapter_os::PartialCopy copy;
    // A failure stops the loop; fitted then holds fewer entries than batch, so plain starts false
    // and everything is undone.
    if (!NewPartialCopy(names, folder, jobs[job].source, copy).empty()) break;
    files.outputs.push_back(copy.WrittenAs());
    files.copies.push_back(std::move(copy));
    const fs::path record = NewTemporaryFile(names, run_folder, ".txt", why);
    if (record.empty()) break;
    files.records.push_back(record);
    files.record_names.push_back(adapter_os::PathText(fs::absolute(record)));
    adapter_os::PartialCopy fitted;
    if (recipes[job].fit_limit > 0 &&
        !NewPartialCopy(names, folder, jobs[job].source, fitted).empty()) {
      break;
    }
    // A job without a fitted copy gets "", which IsPlainOutputName accepts, keeping all the
    // vectors aligned by index.
    files.fitted_outputs.push_back(fitted.IsOpen() ? fitted.WrittenAs() : "");
    files.fitted.push_back(std::move(fitted));
  }
  bool plain = files.fitted.size() == batch.size();
  for (std::size_t i = 0; plain && i < files.outputs.size(); ++i) {
    plain = IsPlainOutputName(files.outputs[i]) && IsPlainOutputName(files.record_names[i]) &&
            IsPlainOutputName(files.fitted_outputs[i]);
  }
  if (!plain) {
    files.copies.clear();  // each removed as it goes
    files.fitted.clear();
    RemoveFiles(files.records);
    RemoveFiles({files.printed});
  }
  return plain;
}
