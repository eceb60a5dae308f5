/*
 * Tests two things. NextNamingRound splits pending sources into those named now and those left for
 * later, adds a note when a copy's name is numbered, and refuses sources whose names cannot be
 * used. HoldsCopyMark tells whether a JPEG stream carries the copy mark as a comment before its
 * image data. NameAll replays rounds as a folder run would, and Segment builds the JPEG marker
 * segments for the stream cases.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "copy_mark.h"
#include "copy_names.h"
#include "copy_rounds.h"

namespace {

using Names = std::vector<std::string>;

// Runs the rounds to their end as a folder would: `fails` get no copy,
// `kept` are files there that are not copies. Returns each file's copy name
// ("" for none) and the notes told, in the order told.
std::pair<Names, Names> NameAll(const Names& files, const std::set<std::string>& fails,
                                const std::set<std::string>& kept) {
  // Wanted names come from FolderCopyName. made maps each made copy's NameKey to its source, which
  // the notes quote as the holder of a name.
  Names wanted;
  for (const std::string& file : files) wanted.push_back(FolderCopyName(file));
  Names copies(files.size());
  Names notes;
  std::map<std::string, std::string> made;
  std::vector<std::size_t> pending;
  for (std::size_t i = 0; i < files.size(); ++i) pending.push_back(i);
  // Names listed in kept are reported as files that are not copies; every other name is free.
  const auto check = [&kept](const std::string& name) {
    return NameCheck{kept.count(name) != 0 ? NameUse::kKept : NameUse::kFree, {}};
  };
  // The cap of 20 rounds ends the loop if a round ever names nobody, and the expectation below
  // then reports that round.
  for (int rounds = 0; !pending.empty() && rounds < 20; ++rounds) {
    const NamingRound round = NextNamingRound(files, wanted, pending, made, check);
    EXPECT_FALSE(round.now.empty()) << "a round without a copy never ends";
    for (std::size_t k = 0; k < round.now.size(); ++k) {
      const std::size_t i = round.now[k];
      // A failed source never enters made, so its name stays free for a source in a later round,
      // and its note is not told.
      if (fails.count(files[i]) != 0) continue;
      copies[i] = round.names[k];
      made.emplace(NameKey(round.names[k]), files[i]);
      if (!round.notes[k].empty()) notes.push_back(round.notes[k]);
    }
    pending = round.later;
  }
  return {copies, notes};
}

// Files in kept push the numbering past their names: photo.jpg and photo (2).jpg together give
// photo (3).jpg. A failed source's wanted name passes to the next source that wants it.
TEST(NextNamingRound, NamesGoOnlyToCopiesMadeAndNeverOverAFileThatIsNoCopy) {
  struct Case {
    const char* what;
    Names files;
    std::set<std::string> fails, kept;
    Names copies, notes;
  };
  // In "a clash", A.gif and a.png want names that fold alike. A.gif takes A.jpg in the first
  // round, and a.png, held back, gets a (2).jpg in the next round with a note naming A.gif.
  const Case cases[] = {
      {"no clash", {"a.png", "b.png"}, {}, {}, {"a.jpg", "b.jpg"}, {}},
      {"a clash", {"A.gif", "a.png"}, {}, {}, {"A.jpg", "a (2).jpg"},
       {"a.png: copy named a (2).jpg, since a.jpg is the copy of A.gif"}},
      {"three of a kind", {"a.gif", "a.jpg", "a.png"}, {}, {}, {"a.jpg", "a (2).jpg", "a (3).jpg"},
       {"a.jpg: copy named a (2).jpg, since a.jpg is the copy of a.gif",
        "a.png: copy named a (3).jpg, since a.jpg is the copy of a.gif"}},
      // The damaged a.jpg got no copy: a.png takes its name, and nothing is said.
      {"the first fails", {"a.jpg", "a.png"}, {"a.jpg"}, {}, {"", "a.jpg"}, {}},
      {"the middle one fails", {"a.gif", "a.jpg", "a.png"}, {"a.jpg"}, {},
       {"a.jpg", "", "a (2).jpg"},
       {"a.png: copy named a (2).jpg, since a.jpg is the copy of a.gif"}},
      {"all fail", {"a.jpg", "a.png"}, {"a.jpg", "a.png"}, {}, {"", ""}, {}},
      // The user's own photo keeps its name; a numbered one of theirs too.
      {"a file that is no copy", {"photo.png"}, {}, {"photo.jpg"}, {"photo (2).jpg"},
       {"photo.png: copy named photo (2).jpg, since photo.jpg is not a copy of Pixshrink's"}},
      {"two files that are no copies", {"photo.png"}, {}, {"photo.jpg", "photo (2).jpg"},
       {"photo (3).jpg"},
       {"photo.png: copy named photo (3).jpg, since photo.jpg is not a copy of Pixshrink's"}},
      // A source whose own copy is "a (2).jpg" keeps it; the numbered one moves on...
      {"numbered name wanted plainly", {"a (2).png", "a.gif", "a.png"}, {}, {},
       {"a (2).jpg", "a.jpg", "a (3).jpg"},
       {"a.png: copy named a (3).jpg, since a.jpg is the copy of a.gif"}},
      // ...unless it got none: then the name is free for the next.
      {"numbered name left free", {"a (2).png", "a.gif", "a.png"}, {"a (2).png"}, {},
       {"", "a.jpg", "a (2).jpg"},
       {"a.png: copy named a (2).jpg, since a.jpg is the copy of a.gif"}},
      {"kept name, numbered name wanted plainly", {"a (2).png", "a.png"}, {"a (2).png"},
       {"a.jpg"}, {"", "a (2).jpg"},
       {"a.png: copy named a (2).jpg, since a.jpg is not a copy of Pixshrink's"}},
      {"case folded", {"Photo.JPG", "photo.png"}, {}, {}, {"Photo.jpg", "photo (2).jpg"},
       {"photo.png: copy named photo (2).jpg, since photo.jpg is the copy of Photo.JPG"}},
  };
  for (const Case& c : cases) {
    const auto [copies, notes] = NameAll(c.files, c.fails, c.kept);
    EXPECT_EQ(copies, c.copies) << c.what;
    EXPECT_EQ(notes, c.notes) << c.what;
  }
}

TEST(NextNamingRound, FilesWithoutAClashGoInTheFirstRound) {
  // a.gif and a.png both want a.jpg. Only the first of the pair goes now, alongside the sources
  // with no clash, and index 1 waits.
  const Names files{"a.gif", "a.png", "b.png", "c.png"};
  const Names wanted{"a.jpg", "a.jpg", "b.jpg", "c.jpg"};
  const NamingRound round =
      NextNamingRound(files, wanted, {0, 1, 2, 3}, {}, [](const std::string&) { return NameCheck{}; });
  EXPECT_EQ(round.now, (std::vector<std::size_t>{0, 2, 3}));
  EXPECT_EQ(round.later, std::vector<std::size_t>{1});
}

// Names that cannot be used, and a folder (or file system) that says every
// name is taken: the search ends at once, or at the last number, with the
// file's reason; the other files get their copies.
TEST(NextNamingRound, EverySearchEndsAndANameThatCannotBeUsedCostsOnlyItsFile) {
  // The first two cases expect the refused file's reason to be exactly the text their check
  // returned.
  const std::string too_long = "the copy's name would be longer than this system allows";
  struct Case {
    const char* what;
    std::function<NameCheck(const std::string&)> check;
    Names now, refused, reasons;
  };
  const Case cases[] = {
      {"plain name too long",
       [&](const std::string& name) {
         return name == "long.jpg" ? NameCheck{NameUse::kUnusable, too_long} : NameCheck{};
       },
       {"a.jpg"}, {"long.png"}, {too_long}},
      {"numbered name too long",
       [&](const std::string& name) {
         // The plain name is kept, so the search moves on to the numbered name, which is unusable;
         // the refusal comes from that step.
         return name == "long.jpg"       ? NameCheck{NameUse::kKept, {}}
                : name == "long (2).jpg" ? NameCheck{NameUse::kUnusable, too_long}
                                         : NameCheck{};
       },
       {"a.jpg"}, {"long.png"}, {too_long}},
      {"folder may not be searched",
       [](const std::string&) { return NameCheck{NameUse::kUnusable, "no permission to write in resized"}; },
       {}, {"a.png", "long.png"},
       {"no permission to write in resized", "no permission to write in resized"}},
      {"every name taken",
       [](const std::string& name) {
         // Only a.jpg is free. For long.png the search runs through every number up to 9999 and
         // then refuses, with a reason naming that range.
         return name == "a.jpg" ? NameCheck{} : NameCheck{NameUse::kKept, {}};
       },
       {"a.jpg"}, {"long.png"},
       {"no free name for its copy: long.jpg and long (2).jpg to long (9999).jpg are taken"}},
  };
  const Names files{"a.png", "long.png"};
  const Names wanted{"a.jpg", "long.jpg"};
  for (const Case& c : cases) {
    // No names are made beforehand, so only the check decides. round.names holds entries just for
    // the sources placed now.
    const NamingRound round = NextNamingRound(files, wanted, {0, 1}, {}, c.check);
    EXPECT_EQ(round.names, c.now) << c.what;
    Names refused;
    for (const std::size_t i : round.refused) refused.push_back(files[i]);
    EXPECT_EQ(refused, c.refused) << c.what;
    EXPECT_EQ(round.reasons, c.reasons) << c.what;
    // Refused sources are never put back for another round.
    EXPECT_TRUE(round.later.empty()) << c.what;
  }
}

std::string Segment(int marker, const std::string& body) {
  // The two length bytes count themselves, hence the plus 2. They are written high byte first,
  // after 0xFF and the marker.
  const std::size_t length = body.size() + 2;
  return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(length >> 8),
                     static_cast<char>(length & 0xFF)} +
         body;
}

TEST(HoldsCopyMark, OnlyACommentThatIsTheMarkBeforeTheImageData) {
  const std::string start("\xFF\xD8", 2);
  // The length is given explicitly because the body holds NUL bytes, and a plain literal
  // conversion would stop at the first one.
  const std::string app0 = Segment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
  const std::string mark = Segment(0xFE, kCopyMark);
  const std::string scan = Segment(0xDA, std::string(10, '\0'));
  // The mark counts only as a whole comment segment, with at most a trailing NUL, met before the
  // scan segment. The last case puts a 5000-byte segment (70000 % 65000) ahead of the mark, which
  // must be skipped by its length.
  const std::pair<std::string, bool> cases[] = {
      {start + app0 + mark + scan, true},
      {start + mark + scan, true},
      {start + app0 + Segment(0xFE, std::string(kCopyMark) + '\0') + scan, true},
      {start + app0 + scan, false},
      {start + app0 + Segment(0xFE, "a comment of the camera's") + scan, false},
      {start + app0 + Segment(0xFE, std::string(kCopyMark) + " and more") + scan, false},
      {start + app0 + scan + mark, false},                // in the image data
      {start + app0 + mark.substr(0, 8), false},          // cut short
      {app0 + mark, false},                               // no JPEG
      {"", false},
      {start + Segment(0xE1, std::string(70000 % 65000, 'x')) + mark + scan, true},
  };
  for (const auto& [bytes, marked] : cases) {
    std::istringstream in(bytes);
    // Labelled by size, since the bytes are binary.
    EXPECT_EQ(HoldsCopyMark(in), marked) << bytes.size();
  }
}

}  // namespace
