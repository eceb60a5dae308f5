/*
 * Builds the desktop notice for a finished run. Each place becomes one line naming the copy, or
 * the folder of copies with its parent, and the folder that holds it. At most five lines are
 * shown, then a count of the rest.
 */
#include "finished_notice.h"

#include "console_text.h"

namespace {

constexpr std::size_t kLinesShown = 5;

std::size_t LastSeparator(const std::string& path, std::size_t before) {
  // The search is strictly before `before`; at 0 there is nothing to search.
  return before == 0 ? std::string::npos : path.find_last_of("/\\", before - 1);
}

std::string PlaceLine(const CopyPlace& place) {
  std::string path = place.path;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  std::size_t cut = LastSeparator(path, path.size());
  // A folder of copies is named with the folder it is in: "resized" alone
  // says little.
  if (place.folder_of_copies && cut != std::string::npos) {
    const std::size_t above = LastSeparator(path, cut);
    if (above != std::string::npos) cut = above;
  }
  if (cut == std::string::npos) return EscapedForConsole(path);
  // A separator at 0 is the root: "/photo.jpg" gives "photo.jpg in /".
  const std::string folder = cut == 0 ? path.substr(0, 1) : path.substr(0, cut);
  return EscapedForConsole(path.substr(cut + 1) + " in " + folder);
}

}  // namespace

FinishedNotice NoticeOfCopies(const std::vector<CopyPlace>& places) {
  FinishedNotice notice;
  notice.summary = "Pixshrink: every copy is made";
  for (std::size_t i = 0; i < places.size() && i < kLinesShown; ++i) {
    if (i > 0) notice.body += "\n";
    notice.body += PlaceLine(places[i]);
  }
  if (places.size() > kLinesShown) {
    notice.body += "\nand " + std::to_string(places.size() - kLinesShown) + " more";
  }
  return notice;
}
