/*
 * Checks how a program is looked up along PATH. Only absolute folders are kept, and an unset PATH
 * falls back to three system folders. Candidate file names are formed from each folder and suffix,
 * and a name that holds a slash is tried only as written. The Windows form, split on semicolons
 * with quoted entries, is checked through AbsoluteWindowsSearchPath.
 */
#include <gtest/gtest.h>

#include "program_search.h"

namespace {

using Words = std::vector<std::string>;

TEST(ProgramSearchFolders, TakesOnlyAbsoluteEntries) {
  struct Case {
    const char* path;
    Words folders;
  };
  const Case cases[] = {
      {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
      // Empty entries, at either end or inside, mean the current folder: never.
      {":/usr/bin", {"/usr/bin"}},
      {"/usr/bin:", {"/usr/bin"}},
      {"/usr/bin::/bin", {"/usr/bin", "/bin"}},
      {"", {}},
      {":", {}},
      // Relative entries lead wherever the current folder is.
      {".:/usr/bin", {"/usr/bin"}},
      {"bin:./tools:../x:/opt/im/bin", {"/opt/im/bin"}},
      {"/usr/local/bin/", {"/usr/local/bin/"}},
  };
  // The failure message shows the PATH value, so a failing row can be told from the others.
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramSearchFolders(c.path), c.folders) << "PATH=" << c.path;
  }
}

TEST(ProgramSearchFolders, UnsetMeansTheSystemFolders) {
  EXPECT_EQ(ProgramSearchFolders(nullptr), (Words{"/usr/local/bin", "/usr/bin", "/bin"}));
}

TEST(ProgramCandidates, FoldersThenSuffixesAndANameWithASlashAsItIs) {
  const Words folders = {"/usr/bin", "/opt/bin/"};
  // Each folder is joined to the name with a single slash whether or not it already ends in one:
  // "/opt/bin/" gives "/opt/bin/convert".
  EXPECT_EQ(ProgramCandidates("convert", folders, {""}),
            (Words{"/usr/bin/convert", "/opt/bin/convert"}));
  // Suffixes vary fastest: every suffix is tried in one folder before the next folder is tried.
  EXPECT_EQ(ProgramCandidates("mogrify", folders, {"", ".exe"}),
            (Words{"/usr/bin/mogrify", "/usr/bin/mogrify.exe", "/opt/bin/mogrify",
                   "/opt/bin/mogrify.exe"}));
  // A name with a slash is never looked for along PATH, relative or not.
  EXPECT_EQ(ProgramCandidates("./convert", folders, {""}), (Words{"./convert"}));
  EXPECT_EQ(ProgramCandidates("/home/u/.local/share/pixshrink/convert.exe", folders, {""}),
            (Words{"/home/u/.local/share/pixshrink/convert.exe"}));
  // An empty name or an empty folder list yields no candidates, rather than a bare folder or
  // suffix.
  EXPECT_EQ(ProgramCandidates("", folders, {""}), Words{});
  EXPECT_EQ(ProgramCandidates("convert", {}, {""}), Words{});
}

TEST(AbsoluteSearchPath, KeepsOnlyAbsoluteFolders) {
  EXPECT_EQ(AbsoluteSearchPath(":/usr/bin:.:bin::/bin:"), "/usr/bin:/bin");
  EXPECT_EQ(AbsoluteSearchPath(""), "");
  EXPECT_EQ(AbsoluteSearchPath(nullptr), "/usr/local/bin:/usr/bin:/bin");
  struct Case {
    const char* path;
    const char* absolute;
  };
  // Kept Windows entries have a drive letter with a slash or backslash, or a UNC prefix. "\\tools"
  // and "C:tools" are dropped. Quotes are removed from a kept folder unless it holds a semicolon,
  // in which case the entry stays quoted as written.
  const Case windows[] = {
      {"C:\\Windows\\system32;C:\\Windows", "C:\\Windows\\system32;C:\\Windows"},
      {";.;C:\\x;;tools;\\tools;C:tools;..\\bin", "C:\\x"},
      {"\"C:\\my tools\";\\\\server\\share\\bin", "C:\\my tools;\\\\server\\share\\bin"},
      {"\"C:\\a;b\";D:/x", "\"C:\\a;b\";D:/x"},
      {"", ""},
  };
  for (const Case& c : windows) {
    EXPECT_EQ(AbsoluteWindowsSearchPath(c.path), c.absolute) << c.path;
  }
}

}  // namespace
