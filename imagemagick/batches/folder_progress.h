// What a folder run shows: on a terminal that can redraw a line, one line
// updated in place (files finished/total and the current file), fitted to
// the terminal's width as it is at each update; a
// line per file that got no copy or a changed name; one summary line at the
// end. Names are shown escaped (no control character reaches the console).
// Shared by the workers, so it locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

struct FolderProgress {
  std::mutex lock;
  bool on_terminal = false;  // one that can redraw a line
  std::size_t total = 0;
  std::size_t done = 0;
  std::size_t ahead = 0;  // made by ImageMagick, their outcome not yet settled
  std::size_t without_copy = 0;
  std::uintmax_t source_bytes = 0;  // of the files that got their copy
  std::uintmax_t copy_bytes = 0;
  std::size_t shown_width = 0;  // of the progress line now on screen
};

// Work on `name` began.
void ShowStarted(FolderProgress& progress, const std::string& name);
// One file finished (called once per file, as each one finishes).
// `made`: its copy is in place; `problem`: why there is none, or what is
// wrong with the one made (empty when nothing is).
// `counted_ahead`: the file was shown by ShowMade already.
void ShowFinished(FolderProgress& progress, const std::string& name, bool made,
                  const std::string& problem, bool counted_ahead = false);
// ImageMagick made the image of `name`; the progress line counts it at once,
// before its copy is checked and put in place.
void ShowMade(FolderProgress& progress, const std::string& name);
void ShowNote(FolderProgress& progress, const std::string& line);
// A copy put in place: its source's size and its own, for the summary.
void CountCopyBytes(FolderProgress& progress, std::uintmax_t source_bytes,
                    std::uintmax_t copy_bytes);
// "Stopped: N copies made in FOLDER; the rest got none.": every copy that the
// progress line counted is in place.
void ShowStopped(FolderProgress& progress, const std::string& output_folder);
// "N copies in FOLDER (X MB of photos, Y MB of copies); M files got none.";
// with a size limit "N copies in FOLDER, each under 1 MB (...".
void ShowSummary(FolderProgress& progress, const std::string& output_folder,
                 const std::string& limit_text = "");

// The progress line, cut to fit `width` columns without splitting a character.
std::string ProgressLine(std::size_t done, std::size_t total, const std::string& name,
                         std::size_t width);
