/*
 * Carries what the image tools report about a run's copies. StartCopyNotes makes a temporary file
 * only when copies keep metadata, and names it (or nothing) in PIXSHRINK_NOTES. FinishCopyNotes
 * reads that file, removes it through DropCopyNotes and hands the text to GpsNotice for the
 * closing sentence. CopyNotes.path links these calls; an empty path means there is nothing to read
 * or remove.
 */
#include "copy_notes.h"

#include <cstdint>

#include "../platform/platform.h"

namespace {

constexpr const char* kNotesVariable = "PIXSHRINK_NOTES";

// A line per tool run: a folder of 10,000 files needs well under this.
constexpr std::size_t kMostNotesBytes = 1 << 20;

// No run makes more copies than this; a larger count is no count.
constexpr std::uint64_t kMostCopies = 1000000000000ULL;

}  // namespace

CopyNotes StartCopyNotes(bool copies_keep_metadata) {
  CopyNotes notes;
  if (copies_keep_metadata) notes.path = platform::MakeOwnTemporaryFile(notes.problem);
  // Set or removed either way: a value from outside would name a file of someone else's.
  platform::SetCommandsEnvironment(kNotesVariable, notes.path);
  return notes;
}

std::string FinishCopyNotes(CopyNotes& notes) {
  // No path and no problem is a --no-metadata run, which has nothing to say; no path with a
  // problem means the file could not be made.
  if (notes.path.empty()) {
    return notes.problem.empty()
               ? std::string()
               : "Whether copies show where they were taken is not known (no file for the "
                 "tools' notes: " + notes.problem + ").";
  }
  const std::string text = platform::ReadOwnTemporaryFile(notes.path, kMostNotesBytes);
  // Read before dropping, since dropping clears the path.
  DropCopyNotes(notes);
  return GpsNotice(text);
}

void DropCopyNotes(CopyNotes& notes) {
  if (notes.path.empty()) return;
  platform::RemoveOwnTemporaryFile(notes.path);
  platform::SetCommandsEnvironment(kNotesVariable, "");
  notes.path.clear();
}

std::string GpsNotice(const std::string& notes_text) {
  const std::string key = "gps-copies ";
  std::uint64_t copies = 0;
  std::size_t start = 0;
  while (start < notes_text.size()) {
    std::size_t end = notes_text.find('\n', start);
    if (end == std::string::npos) end = notes_text.size();
    const std::string line = notes_text.substr(start, end - start);
    start = end + 1;
    // Only "gps-copies " followed by 1 to 12 characters counts, so one line's count stays below
    // kMostCopies.
    if (line.compare(0, key.size(), key) != 0 || line.size() == key.size() ||
        line.size() > key.size() + 12) {
      continue;
    }
    std::uint64_t count = 0;
    bool digits = true;
    for (std::size_t i = key.size(); i < line.size() && digits; ++i) {
      digits = line[i] >= '0' && line[i] <= '9';
      count = count * 10 + static_cast<std::uint64_t>(line[i] - '0');
    }
    // A line holding any non-digit is discarded whole. A line that would push the total past
    // kMostCopies is skipped, not clamped. "gps-copies 3" and "gps-copies 2" give 5.
    if (digits && copies + count <= kMostCopies) copies += count;
  }
  if (copies == 0) return {};
  return copies == 1 ? "1 copy shows where it was taken (--no-metadata leaves that out)."
                     : std::to_string(copies) +
                           " copies show where they were taken (--no-metadata leaves that out).";
}
