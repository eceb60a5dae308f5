#include "batch_messages.h"

#include <algorithm>

#include "failure_reason.h"

namespace {

// ImageMagick's messages are cut at this size; beyond it none is trusted.
constexpr std::size_t kErrorsKept = 64 * 1024;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

bool IsPlainOutputName(const std::string& name) {
  // Patterns are not expanded in a name written to; a frame selection is
  // only looked for at its end.
  return name.find('%') == std::string::npos && (name.empty() || name.back() != ']');
}
bool HoldsNoRecordMarks(const std::string& source) {
  return source.find_first_of("\x1e\x1f") == std::string::npos;
}

// Which sources ImageMagick's messages find fault with, by the name it
// quotes (`NAME'); `unattributed` when a fault names none of them.
std::vector<bool> FaultsNamed(const std::string& errors, const std::vector<CopyRecipe>& recipes,
                              bool& unattributed) {
  std::vector<bool> named(recipes.size(), false);
  unattributed = errors.size() >= kErrorsKept;
  for (const std::string& line : Lines(errors)) {
    if (!MentionsDamage(line) && line.find("@ error/") == std::string::npos) continue;
    bool found = false;
    for (std::size_t i = 0; i < recipes.size(); ++i) {
      if (line.find("`" + recipes[i].source + "'") != std::string::npos) named[i] = found = true;
    }
    if (!found && MentionsDamage(line)) unattributed = true;
  }
  return named;
}
