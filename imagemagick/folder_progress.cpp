/*
 * Reports a folder's progress: a line redrawn in place with a carriage return on a terminal, notes
 * on standard error, and a closing count. Every Show function takes progress.lock, so workers can
 * report at the same time. shown_width records how much of the line is on screen, so that a note
 * or the summary can blank it first.
 */
#include "folder_progress.h"

#include "os.h"

namespace {

constexpr std::size_t kLineWidth = 79;

// UTF-8 continuation bytes (10xxxxxx) are skipped, so each character counts once, whatever its
// width on screen.
std::size_t Columns(const std::string& text) {
  std::size_t columns = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

void ClearProgressLine(FolderProgress& progress) {
  if (progress.shown_width == 0) return;
  // Spaces over the old line, then a second return, leave the cursor at the start of an empty line
  // for what follows.
  adapter_os::WriteStandardOutput("\r" + std::string(progress.shown_width, ' ') + "\r");
  progress.shown_width = 0;
}

void DrawProgressLine(FolderProgress& progress, const std::string& name) {
  if (!progress.on_terminal) return;
  const std::string line = ProgressLine(progress.done, progress.total, name, kLineWidth);
  const std::size_t width = Columns(line);
  // Blanks over what is left of a longer line before.
  const int padding = progress.shown_width > width ? static_cast<int>(progress.shown_width - width) : 0;
  adapter_os::WriteStandardOutput("\r" + line + std::string(static_cast<std::size_t>(padding), ' '));
  // The padding counts as shown, so the next clear blanks all of it.
  progress.shown_width = width + static_cast<std::size_t>(padding);
}

void WriteNote(FolderProgress& progress, const std::string& line) {
  ClearProgressLine(progress);
  // The progress line is cleared first, so that a note on the same terminal starts on a line of
  // its own rather than after the progress text.
  adapter_os::WriteStandardError(line + "\n");
}

std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string ProgressLine(std::size_t done, std::size_t total, const std::string& name,
                         std::size_t width) {
  std::string line = std::to_string(done) + "/" + std::to_string(total) + " " + name;
  if (Columns(line) <= width) return line;
  std::string cut;
  std::size_t columns = 0;
  for (const char c : line) {
    const bool starts_character = (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    // This keeps room for "...". With width 79, characters stop once 76 are kept, so the result is
    // exactly 79 columns.
    if (starts_character && columns + 3 >= width) break;
    if (starts_character) ++columns;
    cut += c;
  }
  return cut + "...";
}

void ShowStarted(FolderProgress& progress, const std::string& name) {
  std::lock_guard<std::mutex> hold(progress.lock);
  DrawProgressLine(progress, name);
}

void ShowFinished(FolderProgress& progress, const std::string& name, bool made,
                  const std::string& problem) {
  std::lock_guard<std::mutex> hold(progress.lock);
  // done counts every finished file, with or without a copy, so the line's first number moves for
  // failures too.
  ++progress.done;
  if (!made) {
    ++progress.without_copy;
    WriteNote(progress, name + ": no copy (" + problem + ")");
  } else if (!problem.empty()) {
    WriteNote(progress, name + ": " + problem);
  }
  DrawProgressLine(progress, name);
}

void ShowNote(FolderProgress& progress, const std::string& line) {
  std::lock_guard<std::mutex> hold(progress.lock);
  WriteNote(progress, line);
}

void ShowSummary(FolderProgress& progress, const std::string& output_folder) {
  std::lock_guard<std::mutex> hold(progress.lock);
  ClearProgressLine(progress);
  // Files never reached after a stop count among those that got none. With 10 files, 7 done and 1
  // without a copy, this prints "6 copies in ...; 4 files got none."
  const std::size_t made = progress.done - progress.without_copy;
  adapter_os::WriteStandardOutput(Plural(made, "copy", "copies") + " in " + output_folder + "; " +
                                  Plural(progress.total - made, "file", "files") + " got none.\n");
}
