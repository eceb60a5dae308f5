#include "child_environment.h"

#include <cctype>
#include <cstdlib>

namespace {

constexpr char kTunables[] = "GLIBC_TUNABLES=";

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// The first two numbers of a version ("2.36" -> 236 with minor < 100).
long VersionNumber(const std::string& version) {
  char* end = nullptr;
  const long major = std::strtol(version.c_str(), &end, 10);
  if (end == version.c_str() || *end != '.') return 0;
  const long minor = std::strtol(end + 1, nullptr, 10);
  return major * 100 + minor;
}

// Whether the tunable list ("a=1:b=2") names `tunable`, whatever its value.
bool NamesTunable(const std::string& list, const std::string& tunable) {
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string item = list.substr(start, end - start);
    if (item.substr(0, item.find('=')) == tunable) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

bool HugePagesHelp(const MemoryHost& host) {
  const std::string& mode = host.transparent_huge_pages;
  const bool kernel_gives = mode.find("[always]") != std::string::npos ||
                            mode.find("[madvise]") != std::string::npos;
  return kernel_gives && VersionNumber(host.glibc_version) >= 235;
}

bool MallocTunablesApply(const MemoryHost& host) {
  return VersionNumber(host.glibc_version) >= 226;
}

void AddGlibcTunable(std::vector<std::string>& environment, const std::string& tunable,
                     const std::string& value) {
  const std::string setting = tunable + "=" + value;
  for (std::string& entry : environment) {
    if (!StartsWith(entry, kTunables)) continue;
    const std::string list = entry.substr(sizeof kTunables - 1);
    if (NamesTunable(list, tunable)) return;
    entry = kTunables + (list.empty() ? setting : list + ":" + setting);
    return;
  }
  environment.push_back(kTunables + setting);
}

std::vector<std::string> OutsideImageMagickSettings(const std::vector<std::string>& environment) {
  static const std::string kPrefix = "MAGICK_";
  std::vector<std::string> names;
  for (const std::string& entry : environment) {
    // Windows lists hidden entries of its own that begin with "=".
    const std::size_t equals = entry.find('=', 1);
    const std::string name = entry.substr(0, equals);
    if (name.size() < kPrefix.size()) continue;
    bool ours = true;
    for (std::size_t i = 0; i < kPrefix.size() && ours; ++i) {
      ours = std::toupper(static_cast<unsigned char>(name[i])) == kPrefix[i];
    }
    if (ours) names.push_back(name);
  }
  return names;
}

std::vector<std::string> ImageMagickEnvironment(const std::vector<std::string>& parent,
                                                const MemoryHost& host) {
  std::vector<std::string> child = parent;
  // Each ImageMagick process touches its memory afresh: on huge pages that
  // is a fraction of the page faults, and the copies are the same.
  if (HugePagesHelp(host)) AddGlibcTunable(child, "glibc.malloc.hugetlb", "1");
  // A batch frees each image's pixels before it reads the next, and malloc
  // would give them back to the kernel and fault them in afresh: kept for
  // the next image (up to 32 MiB a block; larger ones still go back at once),
  // they save a tenth of a batch of photos' time.
  if (MallocTunablesApply(host)) {
    AddGlibcTunable(child, "glibc.malloc.mmap_threshold", "33554432");
    AddGlibcTunable(child, "glibc.malloc.trim_threshold", "67108864");
  }
  return child;
}
