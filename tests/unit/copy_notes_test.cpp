/*
 * Checks the sentence that reports how many copies carry location data, built from the tool's note
 * lines.
 */
#include <gtest/gtest.h>

#include "copy_notes.h"

namespace {

TEST(GpsNotice, CountsTheToolsLinesOnce) {
  // Only lines exactly "gps-copies N", with N a non-negative integer that fits, are summed, so 1
  // plus 29 gives 30. A total of zero yields no sentence, and a single copy takes the singular.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"gps-copies 0\n", ""},
      {"gps-copies 1\n", "1 copy shows where it was taken (--no-metadata leaves that out)."},
      {"gps-copies 2\n", "2 copies show where they were taken (--no-metadata leaves that out)."},
      {"gps-copies 1\ngps-copies 29\n",
       "30 copies show where they were taken (--no-metadata leaves that out)."},
      // A last line cut short still counts; lines of any other form do not.
      {"gps-copies 3", "3 copies show where they were taken (--no-metadata leaves that out)."},
      {"gps-copies x\ngps-copies -1\ngps-copies \nGPS-COPIES 5\n gps-copies 5\nother 7\n"
       "gps-copies 1 2\ngps-copies 99999999999999999999\ngps-copies 1\n",
       "1 copy shows where it was taken (--no-metadata leaves that out)."},
  };
  for (const auto& [notes, line] : cases) EXPECT_EQ(GpsNotice(notes), line) << notes;
}

}  // namespace
