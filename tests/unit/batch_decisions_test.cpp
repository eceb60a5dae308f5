#include <gtest/gtest.h>

#include <string>

#include "batch_decisions.h"

namespace {

// One letter per source of the batch, in order:
//   c  recorded, whole, no fault (a good copy)
//   f  recorded and whole, but a message names it
//   n  no record: ImageMagick never got to it, or failed on it silently
//   p  recorded, but the file is not a whole JPEG
//   x  no record, and a message names it
//   r  a good copy whose rename into place fails
//   o  the record of another image: ImageMagick failed on it and went on
BatchRunReport Report(const std::string& copies, int status, bool unattributed = false,
                      bool stopped = false, bool timed_out = false) {
  BatchRunReport report;
  report.status = status;
  report.unattributed = unattributed;
  report.stopped = stopped;
  report.timed_out = timed_out;
  for (const char c : copies) {
    BatchCopyReport copy;
    copy.recorded = c == 'c' || c == 'f' || c == 'p' || c == 'r';
    copy.whole = copy.recorded && c != 'p';
    copy.faulted = c == 'f' || c == 'x';
    copy.reached = copy.recorded || c == 'o';
    report.copies.push_back(copy);
  }
  return report;
}

// The decisions as one letter per source: M made, A alone, G again.
std::string Decide(const std::string& copies, const BatchRunReport& report) {
  const std::vector<bool> keep = CopiesToKeep(report);
  std::vector<bool> placed;
  for (std::size_t i = 0; i < copies.size(); ++i) placed.push_back(keep[i] && copies[i] != 'r');
  const BatchDecisions decisions = DecideBatch(report, placed);
  std::string fates(copies.size(), '?');
  for (const std::size_t i : decisions.made) fates[i] = 'M';
  for (const std::size_t i : decisions.alone) fates[i] = 'A';
  for (const std::size_t i : decisions.again) fates[i] = 'G';
  for (const std::size_t i : decisions.slow) fates[i] = 'S';
  return fates;
}

TEST(BatchDecisions, KeepsOnlyWhatTheRunVouchesFor) {
  struct Case {
    const char* copies;
    int status;
    bool unattributed;
    bool stopped;
    const char* fates;
    const char* why;
  };
  const Case cases[] = {
      {"ccc", 0, false, false, "MMM", "a clean run keeps every copy"},
      {"cfc", 0, false, false, "MAM", "a copy a message names is made again alone"},
      {"cpc", 1, false, false, "MAM", "a recorded copy that is not whole goes alone"},
      {"cn", 0, false, false, "MA", "a missing copy of a run that succeeded goes alone"},
      {"ccc", 1, false, false, "AAA", "a failed run that names no one: nothing trusted"},
      {"ccn", 1, true, false, "AAA", "a fault that names no source: nothing trusted"},
      {"cc", 0, false, true, "MM", "a stop keeps the copies recorded as their source's, whole"},
      {"ccpn", 130, false, true, "MMAG", "stopped mid-run: the copy being written is not kept"},
      {"cc", 130, true, true, "AA", "a stop and a fault that names no source: nothing trusted"},
      {"cnc", 1, false, false, "MAM", "ImageMagick went on past a failure: it failed alone"},
      {"cnnn", 1, false, false, "MAGG", "ImageMagick stopped at a failure: the rest go again"},
      {"nnn", 1, false, false, "AGG", "it stopped at the first: that one alone, the rest again"},
      {"cxnn", 1, false, false, "MAAG", "a named failure is its own; the first after it too"},
      {"cnr", 1, false, false, "MAA", "a copy that could not be renamed is made alone"},
      {"crnn", 1, false, false, "MAAG", "a failed rename is no copy made for what follows"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decide(c.copies, Report(c.copies, c.status, c.unattributed, c.stopped)), c.fates)
        << c.copies << " status " << c.status << ": " << c.why;
  }
}

// A run ended when one source had had its time alone: that source gets its
// reason without a run of its own, which would take as long again; the
// others keep their copies, or are made again.
TEST(BatchDecisions, ARunEndedForTimeCostsOnlyTheSlowSource) {
  struct Case {
    const char* copies;
    bool unattributed;
    const char* fates;
    const char* why;
  };
  const Case cases[] = {
      {"nnn", false, "SGG", "the first was slow: the rest go again"},
      {"ccnn", false, "MMSG", "copies made before the slow one are kept"},
      {"cpnn", false, "MSGG", "a copy begun but not whole when ended: slow while written"},
      {"conn", false, "MASG", "one it went past failed on its own and goes alone"},
      {"ccn", false, "MMS", "the last was slow"},
      {"ccc", false, "MMM", "ended as it finished: every copy is there"},
      {"cnn", true, "ASG", "a fault that names no one: nothing kept, the slow one known still"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decide(c.copies, Report(c.copies, 143, c.unattributed, false, true)), c.fates)
        << c.copies << ": " << c.why;
  }
}

TEST(BatchDecisions, NothingKeptFromAnUntrustedRun) {
  EXPECT_EQ(CopiesToKeep(Report("cfcp", 0)), (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(CopiesToKeep(Report("cc", 1)), (std::vector<bool>{false, false}));
  EXPECT_EQ(CopiesToKeep(Report("cc", 0, true)), (std::vector<bool>{false, false}));
}

}  // namespace
