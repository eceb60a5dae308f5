/*
 * Lists a folder's files for a batch, and tells when a name is one that Windows programs cannot
 * open.
 */
#include "folder_files.h"

#include <algorithm>
#include <cctype>

#include "os.h"

namespace fs = std::filesystem;

std::vector<std::string> FolderFiles(const fs::path& folder, std::string& error) {
  std::vector<std::string> names;
  std::error_code failure;
  // A listing error ends the loop; the names found before it are still returned, sorted, with
  // `error` set.
  for (fs::directory_iterator it(folder, failure), end; !failure && it != end;
       it.increment(failure)) {
    if (!adapter_os::IsListedFile(*it)) continue;
    names.push_back(adapter_os::PathText(it->path().filename()));
  }
  if (failure) error = failure.message();
  // Strings compare by bytes, so "Zoo.jpg" comes before "apple.jpg".
  std::sort(names.begin(), names.end());
  return names;
}

std::string WindowsNameProblem(const std::string& name) {
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return "Windows programs cannot open a name that ends in a dot or a space";
  }
  // The device names hold with any extension: "CON.jpg" is the console.
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // COM1 to COM9 and LPT1 to LPT9 match; "COM0" and "COM10" do not.
  const bool numbered = stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 ||
                                             stem.compare(0, 3, "LPT") == 0) &&
                        stem[3] >= '1' && stem[3] <= '9';
  if (numbered || stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL") {
    return "Windows programs cannot open a file named after a device (" + stem + ")";
  }
  return {};
}
