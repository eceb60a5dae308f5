#include "batch_decisions.h"

namespace {

bool Confirmed(const BatchCopyReport& copy) { return copy.recorded && copy.whole; }

// A failed run that names no one: no copy of it is trusted. A run ended by
// a stop, or for time, is trusted for the copies it recorded whole, each of
// its own source.
bool TrustsRun(const BatchRunReport& report) {
  bool any_unconfirmed = false;
  bool any_faulted = false;
  for (const BatchCopyReport& copy : report.copies) {
    any_unconfirmed = any_unconfirmed || !Confirmed(copy);
    any_faulted = any_faulted || copy.faulted;
  }
  return !report.unattributed && (report.stopped || report.timed_out || report.status == 0 ||
                                  any_unconfirmed || any_faulted);
}

}  // namespace

std::vector<bool> CopiesToKeep(const BatchRunReport& report) {
  const bool trust = TrustsRun(report);
  std::vector<bool> keep;
  for (const BatchCopyReport& copy : report.copies) {
    keep.push_back(trust && Confirmed(copy) && !copy.faulted);
  }
  return keep;
}

namespace {

// The source that a run ended for time was working on; the number of
// copies when there is none.
std::size_t SlowSource(const BatchRunReport& report, const std::vector<bool>& placed) {
  const auto passed = [&](std::size_t i) {
    const BatchCopyReport& copy = report.copies[i];
    return placed[i] || (copy.reached && (!copy.recorded || copy.whole));
  };
  std::size_t i = 0;
  while (report.timed_out && i < report.copies.size() && passed(i)) ++i;
  return report.timed_out ? i : report.copies.size();
}

}  // namespace

BatchDecisions DecideBatch(const BatchRunReport& report, const std::vector<bool>& placed) {
  const bool trust = TrustsRun(report);
  BatchDecisions decisions;
  std::size_t last_made = 0;
  std::vector<std::size_t> unconfirmed;
  const std::size_t slow = SlowSource(report, placed);
  for (std::size_t i = 0; i < report.copies.size(); ++i) {
    const BatchCopyReport& copy = report.copies[i];
    if (placed[i]) {
      decisions.made.push_back(i);
      last_made = i + 1;
    } else if (i == slow) {
      decisions.slow.push_back(i);
    } else if (i > slow) {
      decisions.again.push_back(i);
    } else if (Confirmed(copy) || copy.faulted || !trust) {
      decisions.alone.push_back(i);
    } else {
      unconfirmed.push_back(i);
    }
  }
  // Sources without their copy before the last copy made failed on their
  // own (ImageMagick 6 goes on aright after them). Of those after it, the
  // first failed; ImageMagick may have stopped there (version 7 does) or gone
  // astray, so the rest go round again.
  // Before a slow source, ImageMagick went on past each of them.
  bool first_after = true;
  for (const std::size_t i : unconfirmed) {
    const bool again = i >= last_made && !first_after && slow == report.copies.size();
    if (i >= last_made) first_after = false;
    (again ? decisions.again : decisions.alone).push_back(i);
  }
  return decisions;
}
