/*
 * Creates a partial copy under successive temporary names, making at most 100 tries.
 */
#include "partial_copy.h"

std::string NewPartialCopy(TemporaryNames& names, const adapter_os::HeldFolder& folder,
                           const std::filesystem::path& source, adapter_os::PartialCopy& copy) {
  std::string why;
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool taken = false;
    why = copy.Create(folder, PartialFileName(names, names.next++, ".jpg"), source, taken);
    // Only a name already taken moves on to the next name; any other error ends the tries.
    if (why.empty() || !taken) break;
  }
  return why.empty() ? why : "cannot write in the copy's folder: " + why;
}
