/*
 * Builds copy names and hands them out. ExtensionStart finds where the last component's extension
 * begins, and FolderCopyName and NumberedName cut or insert at that point. ClaimName tries the
 * plain name, then " (2)" and onward, against a set of keys the caller owns. It records the key of
 * the name it returns, so later claims in the same run pass over it.
 */
#include "copy_names.h"

#include "case_folding.h"

namespace {

// Where the extension of the last path component starts; its end if none.
std::size_t ExtensionStart(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  const std::size_t name_start = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t dot = path.rfind('.');
  // A leading dot (".profile") or a dot inside a folder ("a.b/photo") counts as no extension. So
  // NumberedName("a.b/photo", 2) gives "a.b/photo (2)".
  return dot != std::string::npos && dot > name_start ? dot : path.size();
}

}  // namespace

std::string FolderCopyName(const std::string& file_name) {
  return file_name.substr(0, ExtensionStart(file_name)) + ".jpg";
}

std::string NumberedName(const std::string& path, int number) {
  const std::size_t extension = ExtensionStart(path);
  return path.substr(0, extension) + " (" + std::to_string(number) + ")" +
         path.substr(extension);
}

std::string NoFreeNameProblem(const std::string& wanted) {
  return "no free name for its copy: " + wanted + " and " + NumberedName(wanted, 2) + " to " +
         NumberedName(wanted, kLastCopyNumber) + " are taken";
}

std::string NameKey(const std::string& name) { return CaseFolded(name); }

std::string ClaimName(const std::string& wanted, std::set<std::string>& taken,
                      const std::function<std::string(const std::string&)>& key_of,
                      const std::function<bool(const std::string&)>& held) {
  for (int number = 1; number <= kLastCopyNumber; ++number) {
    const std::string name = number == 1 ? wanted : NumberedName(wanted, number);
    const std::string key = key_of(name);
    // The caller's set is checked before `held`, and `held` is consulted only when one is given.
    if (taken.count(key) != 0 || (held && held(name))) continue;
    taken.insert(key);
    return name;
  }
  // Reached only when all numbers up to kLastCopyNumber are taken, and `taken` is left unchanged.
  return {};
}
