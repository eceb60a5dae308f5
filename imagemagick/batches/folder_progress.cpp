#include "folder_progress.h"

#include <algorithm>

#include "console_text.h"
#include "human_size.h"
#include "os.h"

namespace {

// The terminal's width as it is now, since the user may resize it at any
// moment; never up to the last column: a terminal that wraps there would
// leave the line behind on a row of its own.
std::size_t LineWidth() {
  const std::size_t columns = adapter_os::TerminalColumns();
  if (columns == 0) return 79;  // cannot tell: the width terminals start with
  return columns > 1 ? columns - 1 : 1;
}

void ClearProgressLine(FolderProgress& progress) {
  if (progress.shown_width == 0) return;
  // Blanks past the width now would wrap onto a new row.
  const std::size_t blanks = std::min(progress.shown_width, LineWidth());
  adapter_os::WriteStandardOutput("\r" + std::string(blanks, ' ') + "\r");
  progress.shown_width = 0;
}

void DrawProgressLine(FolderProgress& progress, const std::string& name) {
  if (!progress.on_terminal) return;
  const std::size_t line_width = LineWidth();
  const std::string line =
      ProgressLine(progress.done + progress.ahead, progress.total, name, line_width);
  const std::size_t width = DisplayWidth(line);
  // Blanks over what is left of a longer line before, as far as the row goes.
  const std::size_t covered = std::min(progress.shown_width, line_width);
  const std::size_t padding = covered > width ? covered - width : 0;
  adapter_os::WriteStandardOutput("\r" + line + std::string(padding, ' '));
  progress.shown_width = width + padding;
}

void WriteNote(FolderProgress& progress, const std::string& line) {
  ClearProgressLine(progress);
  adapter_os::WriteStandardError(EscapedForConsole(line) + "\n");
}

std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string ProgressLine(std::size_t done, std::size_t total, const std::string& name,
                         std::size_t width) {
  return FitToWidth(
      std::to_string(done) + "/" + std::to_string(total) + " " + EscapedForConsole(name), width);
}

void ShowStarted(FolderProgress& progress, const std::string& name) {
  std::lock_guard<std::mutex> hold(progress.lock);
  DrawProgressLine(progress, name);
}

void ShowFinished(FolderProgress& progress, const std::string& name, bool made,
                  const std::string& problem, bool counted_ahead) {
  std::lock_guard<std::mutex> hold(progress.lock);
  ++progress.done;
  if (counted_ahead && progress.ahead > 0) --progress.ahead;
  if (!made) {
    ++progress.without_copy;
    WriteNote(progress, name + ": no copy (" + problem + ")");
  } else if (!problem.empty()) {
    WriteNote(progress, name + ": " + problem);
  }
  DrawProgressLine(progress, name);
}

void ShowMade(FolderProgress& progress, const std::string& name) {
  std::lock_guard<std::mutex> hold(progress.lock);
  ++progress.ahead;
  DrawProgressLine(progress, name);
}

void ShowNote(FolderProgress& progress, const std::string& line) {
  std::lock_guard<std::mutex> hold(progress.lock);
  WriteNote(progress, line);
}

void CountCopyBytes(FolderProgress& progress, std::uintmax_t source_bytes,
                    std::uintmax_t copy_bytes) {
  std::lock_guard<std::mutex> hold(progress.lock);
  progress.source_bytes += source_bytes;
  progress.copy_bytes += copy_bytes;
}

void ShowStopped(FolderProgress& progress, const std::string& output_folder) {
  std::lock_guard<std::mutex> hold(progress.lock);
  ClearProgressLine(progress);
  const std::size_t made = progress.done - progress.without_copy;
  adapter_os::WriteStandardOutput(
      EscapedForConsole("Stopped: " + Plural(made, "copy", "copies") + " made in " +
                        output_folder + "; the rest got none.") + "\n");
}

void ShowSummary(FolderProgress& progress, const std::string& output_folder,
                 const std::string& limit_text) {
  std::lock_guard<std::mutex> hold(progress.lock);
  ClearProgressLine(progress);
  const std::size_t made = progress.done - progress.without_copy;
  // What the copies came to: the reason they were made (mail, the web).
  const std::string sizes = made == 0 ? "" : " (" + HumanSize(progress.source_bytes) +
                                                 " of photos, " + HumanSize(progress.copy_bytes) +
                                                 " of copies)";
  adapter_os::WriteStandardOutput(EscapedForConsole(
      Plural(made, "copy", "copies") + " in " + output_folder +
      (made == 0 || limit_text.empty() ? "" : ", each under " + limit_text) + sizes + "; " +
      Plural(progress.total - made, "file", "files") + " got none.") + "\n");
}
