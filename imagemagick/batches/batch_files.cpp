#include "batch_files.h"

#include "batch_messages.h"
#include "copy_arguments.h"
#include "make_copy.h"
#include "os.h"

namespace fs = std::filesystem;

void RemoveFiles(const std::vector<fs::path>& files) {
  std::error_code ignored;
  for (const fs::path& file : files) fs::remove(file, ignored);
}

bool CopyVouchedFor(const BatchFiles& files, std::size_t i, const std::string& source) {
  std::error_code error;  // not begun yet: the cheapest look first
  if (fs::file_size(files.temporaries[i], error) == 0 || error) return false;
  return IsWholeJpeg(files.temporaries[i]) && ReadAll(files.records[i]) == BatchRecord(i, source);
}

bool CreateBatchFiles(const std::vector<CopyJob>& jobs, const std::vector<std::size_t>& batch,
                      TemporaryNames& names, BatchFiles& files) {
  std::string why;
  files.printed = NewTemporaryFile(names, FolderOf(jobs[batch.front()].target), ".txt", why);
  if (files.printed.empty()) return false;
  for (const std::size_t job : batch) {
    const fs::path temporary = NewTemporaryFile(names, FolderOf(jobs[job].target), ".jpg", why);
    if (temporary.empty()) break;
    files.temporaries.push_back(temporary);
    // Absolute: ImageMagick runs in a folder of its own, not in this one.
    files.outputs.push_back(adapter_os::PathText(fs::absolute(temporary)));
    const fs::path record = NewTemporaryFile(names, FolderOf(jobs[job].target), ".txt", why);
    if (record.empty()) break;
    files.records.push_back(record);
    files.record_names.push_back(adapter_os::PathText(fs::absolute(record)));
  }
  bool plain = files.records.size() == batch.size();
  for (std::size_t i = 0; plain && i < files.outputs.size(); ++i) {
    plain = IsPlainOutputName(files.outputs[i]) && IsPlainOutputName(files.record_names[i]);
  }
  if (!plain) {
    RemoveFiles(files.temporaries);
    RemoveFiles(files.records);
    RemoveFiles({files.printed});
  }
  return plain;
}
