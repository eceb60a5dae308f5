#include "batch_fitting.h"

#include "make_copy.h"
#include "os.h"

std::size_t FittingCount(const std::vector<std::string>& imagemagick,
                         const std::vector<CopyJob>& jobs, const std::vector<CopyRecipe>& recipes,
                         const std::vector<std::size_t>& batch, std::size_t longest) {
  std::size_t length = 0;
  for (const std::string& word : ImageMagickRun(imagemagick, {})) length += word.size() + 3;
  std::size_t count = 0;
  for (const std::size_t job : batch) {
    std::error_code ignored;  // the copy's names are given to ImageMagick as absolute paths
    std::size_t group =
        96 + 2 * adapter_os::PathText(std::filesystem::absolute(jobs[job].target, ignored)).size();
    for (const std::string& word : CopyArguments(recipes[job])) group += word.size() + 3;
    // The fitted copy beside it: its name and the words that write it.
    if (recipes[job].fit_limit > 0) group += 128 + group / 2;
    if (count > 0 && length + group > longest) break;
    length += group;
    ++count;
  }
  return count;
}
