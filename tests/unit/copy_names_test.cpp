/*
 * Tests how copies in a folder get their names: the .jpg name made from a source, the " (n)"
 * numbering, the rounds that hand out names after case folding, and the claiming of output paths
 * that may never equal a dropped file. The helper drives NextNamingRound to the end and feeds each
 * round's names back as made, so later rounds see them as taken.
 */
#include <gtest/gtest.h>

#include "case_folding.h"
#include "commands.h"
#include "copy_names.h"
#include "copy_rounds.h"

#include <map>
#include <numeric>

namespace {

using Names = std::vector<std::string>;

// The names that a folder's copies get when every copy is made.
Names NamesWhenEveryCopyIsMade(const Names& wanted) {
  // Every source index starts pending. Each round names round.now and leaves round.later for the
  // next round. There is no cap on rounds, so the loop ends only if each round places at least one
  // index.
  std::vector<std::size_t> pending(wanted.size());
  std::iota(pending.begin(), pending.end(), 0);
  std::map<std::string, std::string> made;
  Names given(wanted.size());
  while (!pending.empty()) {
    // The sources and the wanted names are the same list here, and the default NameCheck lets
    // every name be used.
    const NamingRound round =
        NextNamingRound(wanted, wanted, pending, made, [](const std::string&) { return NameCheck{}; });
    for (std::size_t k = 0; k < round.now.size(); ++k) {
      given[round.now[k]] = round.names[k];
      made[NameKey(round.names[k])] = wanted[round.now[k]];
    }
    pending = round.later;
  }
  return given;
}

TEST(FolderCopyName, CutsAtTheLastDotOfTheName) {
  // Only the text after the last dot is replaced: a name without a dot gains .jpg, a trailing dot
  // is dropped, a leading dot stays, and a colon prefix stays part of the name.
  const std::pair<const char*, const char*> cases[] = {
      {"a.png", "a.jpg"},   {"a.b.tiff", "a.b.jpg"}, {"photo", "photo.jpg"},
      {".x.png", ".x.jpg"}, {"a.", "a.jpg"},         {"jpg:c.png", "jpg:c.jpg"},
  };
  for (const auto& [name, copy] : cases) EXPECT_EQ(FolderCopyName(name), copy) << name;
}

TEST(NumberedName, GoesBeforeTheExtensionOfTheLastComponent) {
  EXPECT_EQ(NumberedName("a.jpg", 2), "a (2).jpg");
  // Dots in folder names are ignored with either separator. When the last component has no
  // extension, the number goes at the end.
  EXPECT_EQ(NumberedName("C:\\my.pics\\a_800.jpg", 3), "C:\\my.pics\\a_800 (3).jpg");
  EXPECT_EQ(NumberedName("/my.pics/photo", 2), "/my.pics/photo (2)");
}

TEST(FolderCopyNames, FirstKeepsThePlainNameLaterOnesAreNumbered) {
  struct Case {
    const char* what;
    Names wanted;
    Names given;
  };
  // The expected names show that a clash is judged after case folding, and that a source whose own
  // wanted name is already numbered keeps it, pushing the clashing copy on to (3).
  const Case cases[] = {
      {"no clash", {"a.jpg", "b.jpg"}, {"a.jpg", "b.jpg"}},
      {"a.jpg and a.png", {"a.jpg", "a.jpg"}, {"a.jpg", "a (2).jpg"}},
      {"three of a kind", {"a.jpg", "a.jpg", "a.jpg"}, {"a.jpg", "a (2).jpg", "a (3).jpg"}},
      // A source whose own copy is "a (2).jpg" keeps it; the numbered one moves on.
      {"numbered name taken by a later source",
       {"a.jpg", "a.jpg", "a (2).jpg"}, {"a.jpg", "a (3).jpg", "a (2).jpg"}},
      // On every system: memory cards and Windows folders ignore case.
      {"ASCII case", {"Photo.jpg", "photo.jpg"}, {"Photo.jpg", "photo (2).jpg"}},
      {"Latin-1 case", {"\u00C4pfel.jpg", "\u00E4pfel.jpg"}, {"\u00C4pfel.jpg", "\u00E4pfel (2).jpg"}},
      {"Greek case", {"\u03A9.jpg", "\u03C9.jpg"}, {"\u03A9.jpg", "\u03C9 (2).jpg"}},
      {"letters that differ", {"\u00C4pfel.jpg", "Apfel.jpg"}, {"\u00C4pfel.jpg", "Apfel.jpg"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NamesWhenEveryCopyIsMade(c.wanted), c.given) << c.what;
  }
}

TEST(ClaimName, NumbersAnOutputAlreadyUsedInThisRun) {
  std::set<std::string> taken;
  EXPECT_EQ(ClaimName("/p/a_800.jpg", taken), "/p/a_800.jpg");
  EXPECT_EQ(ClaimName("/p/b_800.jpg", taken), "/p/b_800.jpg");
  // The set remembers each claim. A repeat gets the next free number, and a spelling that differs
  // only in case also counts as a repeat, so it gets (3).
  EXPECT_EQ(ClaimName("/p/a_800.jpg", taken), "/p/a_800 (2).jpg");
  EXPECT_EQ(ClaimName("/p/A_800.jpg", taken), "/p/A_800 (3).jpg");
}

TEST(CaseFolded, FoldsLettersOfEveryScriptNamesUse) {
  const std::pair<const char*, const char*> cases[] = {
      {"Photo.JPG", "photo.jpg"},
      {"\u00C4PFEL \u00D8 \u00DE", "\u00E4pfel \u00F8 \u00FE"},  // Latin-1
      {"\u00D7\u00F7", "\u00D7\u00F7"},                           // signs, not letters
      {"Stra\u00DFe \u1E9E", "strasse ss"},                         // full folding
      {"\u0100\u0101 \u0139 \u0178 \u017D \u017F", "\u0101\u0101 \u013A \u00FF \u017E s"},
      {"\u0130", "i\u0307"},
      {"\u03A9\u03C9 \u2126 \u0386 \u038F \u03A3\u03C2", "\u03C9\u03C9 \u03C9 \u03AC \u03CE \u03C3\u03C3"},
      {"\u0401\u0416 \u0462 \u04C1 \u04D0 \u0531", "\u0451\u0436 \u0463 \u04C2 \u04D1 \u0561"},
      {"\u1E00 \u1EA0 \uFF21 \u212A \u212B", "\u1E01 \u1EA1 \uFF41 k \u00E5"},
      {"\u65E5\u672C 1-2_3", "\u65E5\u672C 1-2_3"},
      {"bad \xC3 \xFF bytes", "bad \xC3 \xFF bytes"},
  };
  for (const auto& [name, folded] : cases) EXPECT_EQ(CaseFolded(name), folded) << name;
}

TEST(ClaimOutputPath, NeverTheNameOfADroppedFileInEitherOrder) {
  struct Case {
    const char* what;
    std::vector<const char*> items;  // dropped, in this order
    std::vector<const char*> copies;
  };
  const Case cases[] = {
      {"copy first", {"beach.png", "beach_800.jpg"}, {"beach_800 (2).jpg", "beach_800_800.jpg"}},
      {"copy last", {"beach_800.jpg", "beach.png"}, {"beach_800_800.jpg", "beach_800 (2).jpg"}},
      {"other spelling", {"/home/u/p/beach.png", "./p/../p/BEACH_800.jpg"},
       {"/home/u/p/beach_800 (2).jpg", "./p/../p/BEACH_800_800.jpg"}},
      {"Windows path", {"C:\\p\\beach.png", "c:\\P\\beach_800.JPG"},
       {"C:\\p\\beach_800 (2).jpg", "c:\\P\\beach_800_800.jpg"}},
      {"earlier copy", {"a.png", "a.gif"}, {"a_800.jpg", "a_800 (2).jpg"}},
  };
  for (const Case& c : cases) {
    std::set<std::string> taken;
    // Every dropped file is taken before any copy is claimed, keyed relative to /home/u. For
    // example, beach.png's copy beach_800.jpg names a dropped file and becomes beach_800 (2).jpg,
    // while beach_800.jpg's own copy stays beach_800_800.jpg.
    for (const char* item : c.items) taken.insert(PathKey(item, "/home/u"));
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(ClaimOutputPath(CopyPathAsCommandWrites(c.items[i], "800"), "/home/u", taken), c.copies[i])
          << c.what;
    }
  }
}

}  // namespace
