// What one ImageMagick run over a batch of copies settles for each of its
// sources: its copy kept, made again alone, or sent round again in another
// batch. Plain functions of what the run said, so that the decisions are
// tested without ImageMagick.
#pragma once

#include <cstddef>
#include <vector>

// What the run said of one source's copy.
struct BatchCopyReport {
  bool recorded = false;  // ImageMagick wrote the record that names this source
  bool whole = false;     // the copy's temporary file is a whole JPEG
  bool faulted = false;   // one of ImageMagick's messages names this source
  bool reached = false;   // ImageMagick wrote a record for it, its source's or another
};

struct BatchRunReport {
  int status = 0;                       // ImageMagick's exit status
  bool unattributed = false;            // a message finds fault and names no source
  bool stopped = false;                 // a stop was asked for
  bool timed_out = false;               // ended when one source had had its time
  std::vector<BatchCopyReport> copies;  // in the batch's order
};

// Positions in the batch.
struct BatchDecisions {
  std::vector<std::size_t> made;   // copy in place
  std::vector<std::size_t> alone;  // to be made again on its own, to learn its own reason
  std::vector<std::size_t> again;  // to go round again in another batch
  std::vector<std::size_t> slow;   // took all its time alone: no copy, for that reason
};

// Which copies may be renamed into place: none when the run as a whole
// cannot be trusted, else those recorded, whole and named by no fault (also
// when a stop cut the run short).
std::vector<bool> CopiesToKeep(const BatchRunReport& report);

// What becomes of each source once the copies kept are in place; `placed`
// says which of them the rename put there. A run ended for time was on the
// first source that it had not reached (each source's time begins anew
// when a copy is made): that one is slow, those after it go round again.
BatchDecisions DecideBatch(const BatchRunReport& report, const std::vector<bool>& placed);
