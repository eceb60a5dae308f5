#include "temporary_files.h"

#include <cctype>
#include <fstream>

#include "copy_mark.h"
#include "os.h"

namespace fs = std::filesystem;

namespace {

// Reads the decimal number at `at`, moving past it; nothing when there is none.
std::optional<unsigned long> ParseDecimal(const std::string& text, std::size_t& at) {
  const std::size_t start = at;
  unsigned long value = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) &&
         at - start < 19) {
    value = value * 10 + static_cast<unsigned long>(text[at] - '0');
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

}  // namespace

TemporaryNames NamesForWorker(unsigned worker) {
  return TemporaryNames{adapter_os::CurrentProcessId(), worker, 0};
}

std::string PartialFileName(const TemporaryNames& names, unsigned long count,
                            const std::string& extension) {
  return kPartialPrefix + std::to_string(names.process) + "-" + std::to_string(names.worker) +
         "-" + std::to_string(count) + extension;
}

std::optional<unsigned long> PartialFileOwner(const std::string& file_name) {
  const std::string prefix = kPartialPrefix;
  if (file_name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::size_t at = prefix.size();
  const std::optional<unsigned long> process = ParseDecimal(file_name, at);
  // PID-WORKER-N and an extension: older, other names are not ours to judge.
  for (int part = 0; process && part < 2; ++part) {
    if (at >= file_name.size() || file_name[at] != '-') return std::nullopt;
    ++at;
    if (!ParseDecimal(file_name, at)) return std::nullopt;
  }
  if (!process || at >= file_name.size() || file_name[at] != '.') return std::nullopt;
  return process;
}

fs::path NewTemporaryFile(TemporaryNames& names, const fs::path& folder,
                          const std::string& extension, std::string& error) {
  // A name can be taken only by a run that ended with this process id: the
  // next number is free then.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate =
        folder / adapter_os::NativePath(PartialFileName(names, names.next++, extension));
    if (adapter_os::CreateNewFile(candidate, error)) return candidate;
    std::error_code ignored;
    if (!fs::exists(candidate, ignored)) return {};
  }
  return {};
}

bool HoldsPartialContent(const fs::path& file) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) return false;
  if (size == 0) return true;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  if (file.extension() == ".jpg") return HoldsCopyMark(in);
  if (file.extension() != ".txt") return false;
  char head[16] = {};
  in.read(head, sizeof head);
  const std::string text(head, static_cast<std::size_t>(in.gcount()));
  // BatchRecord's "\x1e" and index; "-list resource" as ImageMagick 6 and 7 print it.
  const bool record = text.size() >= 2 && text[0] == '\x1e' &&
                      std::isdigit(static_cast<unsigned char>(text[1]));
  return record || text.rfind("Resource limits:", 0) == 0;
}

void RemoveLeftovers(const fs::path& folder) {
  const unsigned long self = adapter_os::CurrentProcessId();
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::optional<unsigned long> owner =
        PartialFileOwner(adapter_os::PathText(entry->path().filename()));
    if (!owner || *owner == self || adapter_os::AdapterIsRunning(*owner)) continue;
    // A link is never followed (it may lead to a pipe), and never ours.
    std::error_code ignored;
    if (!fs::is_regular_file(entry->symlink_status(ignored))) continue;
    if (HoldsPartialContent(entry->path())) fs::remove(entry->path(), ignored);
  }
}
