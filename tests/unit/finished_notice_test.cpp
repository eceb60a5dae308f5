/*
 * Checks the notice shown when copying ends: a fixed summary, and a body with one line per copy
 * naming the file and the folder it is in.
 */
#include "finished_notice.h"

#include <gtest/gtest.h>

TEST(NoticeOfCopies, SaysWhatWasMadeAndWhere) {
  // A true flag marks a folder, whose last two parts are shown joined by the path's own separator.
  // A path with no folder shows only its name, and one at the root shows "/".
  const FinishedNotice notice = NoticeOfCopies({
      {"/home/ann/Pictures/photo_800.jpg", false},
      {"/home/ann/Pictures/Holiday/resized", true},
      {"C:\\pics\\Holiday\\resized", true},
      {"/top_800.jpg", false},
      {"a_800.jpg", false},
  });
  EXPECT_EQ(notice.summary, "Pixshrink: every copy is made");
  EXPECT_EQ(notice.body,
            "photo_800.jpg in /home/ann/Pictures\n"
            "Holiday/resized in /home/ann/Pictures\n"
            "Holiday\\resized in C:\\pics\n"
            "top_800.jpg in /\n"
            "a_800.jpg");
}

TEST(NoticeOfCopies, KeepsToAFewLinesAndEscapesNames) {
  // Seven copies give five lines and then "and 2 more"; control bytes in a name come out as \x
  // escapes.
  std::vector<CopyPlace> places(7, {"/p/x_800.jpg", false});
  places[0].path = "/p/b\x1b]2;t\a_800.jpg";
  const FinishedNotice notice = NoticeOfCopies(places);
  EXPECT_EQ(notice.body,
            "b\\x1b]2;t\\x07_800.jpg in /p\n"
            "x_800.jpg in /p\nx_800.jpg in /p\nx_800.jpg in /p\nx_800.jpg in /p\n"
            "and 2 more");
}
