/*
 * Reads a folder's files in groups of kHeldAtOnce, each group under one HeldFiles, and calls
 * `read` for every file in order with its held path, or an empty one.
 */
#include "held_reading.h"

#include <algorithm>

#include "os.h"

namespace fs = std::filesystem;

namespace {

// Well within the 1024 files that a process may open, as the workers' holds.
constexpr std::size_t kHeldAtOnce = 256;

}  // namespace

void ReadEachHeld(const fs::path& folder, const std::vector<std::string>& files,
                  const std::function<bool(const std::string&)>& may_open,
                  const std::function<void(const std::string&, const fs::path&)>& read) {
  for (std::size_t first = 0; first < files.size(); first += kHeldAtOnce) {
    // A new hold for each group, so at most kHeldAtOnce files are held together.
    adapter_os::HeldFiles held(folder);
    for (std::size_t i = first; i < std::min(files.size(), first + kHeldAtOnce); ++i) {
      std::string not_held;
      // `may_open` is asked first, so a refused file is never held; the reason a hold fails is
      // dropped here.
      read(files[i], may_open(files[i]) ? held.Hold(files[i], not_held) : fs::path());
    }
  }
}
