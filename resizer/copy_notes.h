// What the tools tell Pixshrink of the copies they made, through a file of
// the run's own that the variable PIXSHRINK_NOTES names: for now, how many
// copies show where they were taken (a GPS position in their EXIF).
#pragma once

#include <string>

struct CopyNotes {
  std::string path;     // "" when no notes are taken
  std::string problem;  // why none could be taken, when they were wanted
};

// Takes notes for a run whose copies keep their source's metadata; for one
// without it (--no-metadata), the commands are told of no file at all.
CopyNotes StartCopyNotes(bool copies_keep_metadata);

// The run's last line from the notes ("" when nothing is to be said), the
// file removed.
std::string FinishCopyNotes(CopyNotes& notes);

// The file removed unread, for a run that ends by a stop.
void DropCopyNotes(CopyNotes& notes);

// "2 copies show where they were taken (--no-metadata leaves that out)." from
// the notes' text, lines "gps-copies COUNT"; "" when they count none. Lines
// of any other form are passed over.
std::string GpsNotice(const std::string& notes_text);
