/*
 * Checks the note shown when a folder holds no images but its subfolders do: names are joined by
 * commas and a final "and", and only the first count carries the word.
 */
#include "subfolder_images.h"

#include <gtest/gtest.h>

TEST(SubfoldersNote, NamesEachFolderWithItsImages) {
  EXPECT_EQ(SubfoldersNote("DCIM", {{"100CANON", 245}, {"101CANON", 12}}),
            "DCIM holds no images; its folders 100CANON (245 images) and 101CANON (12) were not "
            "entered: drop them instead.");
  // One folder with one image switches to "folder", "image" and "it".
  EXPECT_EQ(SubfoldersNote("DCIM", {{"100CANON", 1}}),
            "DCIM holds no images; its folder 100CANON (1 image) was not entered: drop it "
            "instead.");
  EXPECT_EQ(SubfoldersNote("Trip", {{"a", 3}, {"b", 1}, {"c", 2}}),
            "Trip holds no images; its folders a (3 images), b (1) and c (2) were not entered: "
            "drop them instead.");
  // An empty subfolder list gives no note at all.
  EXPECT_EQ(SubfoldersNote("Trip", {}), "");
}
