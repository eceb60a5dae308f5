#include <gtest/gtest.h>

#include "copy_names.h"

namespace {

using Names = std::vector<std::string>;

TEST(FolderCopyName, CutsAtTheLastDotOfTheName) {
  const std::pair<const char*, const char*> cases[] = {
      {"a.png", "a.jpg"},   {"a.b.tiff", "a.b.jpg"}, {"photo", "photo.jpg"},
      {".x.png", ".x.jpg"}, {"a.", "a.jpg"},         {"jpg:c.png", "jpg:c.jpg"},
  };
  for (const auto& [name, copy] : cases) EXPECT_EQ(FolderCopyName(name), copy) << name;
}

TEST(NumberedName, GoesBeforeTheExtensionOfTheLastComponent) {
  EXPECT_EQ(NumberedName("a.jpg", 2), "a (2).jpg");
  EXPECT_EQ(NumberedName("C:\\my.pics\\a_800.jpg", 3), "C:\\my.pics\\a_800 (3).jpg");
  EXPECT_EQ(NumberedName("/my.pics/photo", 2), "/my.pics/photo (2)");
}

TEST(DistinctCopyNames, FirstKeepsThePlainNameLaterOnesAreNumbered) {
  struct Case {
    const char* what;
    Names wanted;
    bool ignore_case;
    Names given;
  };
  const Case cases[] = {
      {"no clash", {"a.jpg", "b.jpg"}, false, {"a.jpg", "b.jpg"}},
      {"a.jpg and a.png", {"a.jpg", "a.jpg"}, false, {"a.jpg", "a (2).jpg"}},
      {"three of a kind", {"a.jpg", "a.jpg", "a.jpg"}, false, {"a.jpg", "a (2).jpg", "a (3).jpg"}},
      // A source whose own copy is "a (2).jpg" keeps it; the numbered one moves on.
      {"numbered name taken by a later source",
       {"a.jpg", "a.jpg", "a (2).jpg"}, false, {"a.jpg", "a (3).jpg", "a (2).jpg"}},
      {"case kept apart", {"A.jpg", "a.jpg"}, false, {"A.jpg", "a.jpg"}},
      {"case ignored", {"A.jpg", "a.jpg"}, true, {"A.jpg", "a (2).jpg"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DistinctCopyNames(c.wanted, c.ignore_case), c.given) << c.what;
  }
}

TEST(ClaimName, NumbersAnOutputAlreadyUsedInThisRun) {
  std::set<std::string> taken;
  EXPECT_EQ(ClaimName("/p/a_800.jpg", taken, false), "/p/a_800.jpg");
  EXPECT_EQ(ClaimName("/p/b_800.jpg", taken, false), "/p/b_800.jpg");
  EXPECT_EQ(ClaimName("/p/a_800.jpg", taken, false), "/p/a_800 (2).jpg");
  EXPECT_EQ(ClaimName("/p/a_800.jpg", taken, false), "/p/a_800 (3).jpg");
}

}  // namespace
