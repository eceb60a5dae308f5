/*
 * Checks what the environment of the ImageMagick child gets. HugePagesHelp decides, from the
 * kernel's transparent huge pages text and the glibc version, whether the hugetlb tunable can
 * help. ImageMagickEnvironment adds GLIBC_TUNABLES entries while keeping the parent's variables
 * and the user's own tunables. OutsideImageMagickSettings lists the MAGICK_ variables found in an
 * environment.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_environment.h"

namespace {

// The kernel's text marks the mode in use with brackets: here madvise, with glibc 2.36.
const MemoryHost kDebian12{"always [madvise] never", "2.36"};

// Help needs always or madvise in brackets and a glibc of at least 2.35. Versions compare as
// numbers, so 2.100 counts as newer than 2.35 although it would sort before it as text. An empty
// or unreadable version means no help.
TEST(HugePagesHelp, OnlyWhereTheKernelGivesThemAndGlibcKnowsTheTunable) {
  struct Case {
    MemoryHost host;
    bool help;
  };
  const Case cases[] = {
      {kDebian12, true},
      {{"[always] madvise never", "2.36"}, true},
      {{"always madvise [never]", "2.36"}, false},
      {{"", "2.36"}, false},  // unreadable
      {{"always [madvise] never", "2.35"}, true},
      {{"always [madvise] never", "2.34"}, false},
      {{"always [madvise] never", "2.31"}, false},
      {{"always [madvise] never", "2.100"}, true},
      {{"always [madvise] never", "3.0"}, true},
      {{"always [madvise] never", ""}, false},  // not glibc
      {{"always [madvise] never", "unknown"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HugePagesHelp(c.host), c.help)
        << "'" << c.host.transparent_huge_pages << "' glibc '" << c.host.glibc_version << "'";
  }
}

TEST(ImageMagickEnvironment, AddsHugePagesAndKeptHeapKeepingWhatTheUserSet) {
  struct Case {
    std::vector<std::string> parent;
    MemoryHost host;
    std::vector<std::string> child;
  };
  const std::string heap =
      "glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864";
  // The hugetlb tunable comes first, then the heap tunables, all in one GLIBC_TUNABLES entry at
  // the end of the list.
  const std::string on = "GLIBC_TUNABLES=glibc.malloc.hugetlb=1:" + heap;
  // A tunable the user already set keeps its value and is not added again. With trim_threshold set
  // by the user, only mmap_threshold joins. GLIBC_TUNABLESX is another variable, so a fresh
  // GLIBC_TUNABLES entry is appended after it. At glibc 2.31 the heap tunables are still added,
  // and at 2.24 nothing is.
  const Case cases[] = {
      {{"PATH=/usr/bin", "HOME=/home/a"}, kDebian12, {"PATH=/usr/bin", "HOME=/home/a", on}},
      {{}, kDebian12, {on}},
      {{"GLIBC_TUNABLES="}, kDebian12, {on}},
      // The user's other tunables stay, in their order.
      {{"GLIBC_TUNABLES=glibc.malloc.arena_max=2:glibc.malloc.check=0", "X=1"},
       kDebian12,
       {"GLIBC_TUNABLES=glibc.malloc.arena_max=2:glibc.malloc.check=0:glibc.malloc.hugetlb=1:" +
            heap,
        "X=1"}},
      // The user's own choice stands, whatever it is.
      {{"GLIBC_TUNABLES=glibc.malloc.hugetlb=0"}, kDebian12,
       {"GLIBC_TUNABLES=glibc.malloc.hugetlb=0:" + heap}},
      {{"GLIBC_TUNABLES=glibc.malloc.check=0:glibc.malloc.hugetlb=2"}, kDebian12,
       {"GLIBC_TUNABLES=glibc.malloc.check=0:glibc.malloc.hugetlb=2:" + heap}},
      {{"GLIBC_TUNABLES=glibc.malloc.hugetlb"}, kDebian12,
       {"GLIBC_TUNABLES=glibc.malloc.hugetlb:" + heap}},
      {{"GLIBC_TUNABLES=glibc.malloc.trim_threshold=0:glibc.malloc.hugetlb=0"}, kDebian12,
       {"GLIBC_TUNABLES=glibc.malloc.trim_threshold=0:glibc.malloc.hugetlb=0:"
        "glibc.malloc.mmap_threshold=33554432"}},
      // Names that only begin alike are other tunables, or other variables.
      {{"GLIBC_TUNABLES=glibc.malloc.hugetlbx=0"}, kDebian12,
       {"GLIBC_TUNABLES=glibc.malloc.hugetlbx=0:glibc.malloc.hugetlb=1:" + heap}},
      {{"GLIBC_TUNABLESX=glibc.malloc.hugetlb=0"}, kDebian12,
       {"GLIBC_TUNABLESX=glibc.malloc.hugetlb=0", on}},
      {{"X=glibc.malloc.hugetlb=0"}, kDebian12, {"X=glibc.malloc.hugetlb=0", on}},
      // Where huge pages cannot help, the kept heap still does.
      {{"PATH=/usr/bin"}, {"always madvise [never]", "2.36"},
       {"PATH=/usr/bin", "GLIBC_TUNABLES=" + heap}},
      {{"PATH=/usr/bin", "GLIBC_TUNABLES=glibc.malloc.check=0"},
       {"always [madvise] never", "2.31"},
       {"PATH=/usr/bin", "GLIBC_TUNABLES=glibc.malloc.check=0:" + heap}},
      // A glibc without tunables, or another C library: nothing changes.
      {{"PATH=/usr/bin"}, {"always [madvise] never", "2.24"}, {"PATH=/usr/bin"}},
      {{"PATH=/usr/bin"}, {"always [madvise] never", ""}, {"PATH=/usr/bin"}},
  };
  for (const Case& c : cases) {
    std::string parent;
    // The parent's entries are joined only to name the case in a failure message.
    for (const std::string& entry : c.parent) parent += entry + " ";
    EXPECT_EQ(ImageMagickEnvironment(c.parent, c.host), c.child) << parent;
  }
}

}  // namespace

namespace {

// Every name whose part before "=" begins with MAGICK_ in any case, even the empty "MAGICK_",
// comes back without its value, in the environment's order. MAGICKX, IMAGEMAGICK_NOTE and Windows'
// "=C:" entries are left out.
TEST(OutsideImageMagickSettings, EveryMagickVariableWhateverItsCase) {
  const std::vector<std::string> environment = {
      "PATH=/usr/bin",
      "MAGICK_CONFIGURE_PATH=/home/a/widened",
      "MAGICK_CODER_MODULE_PATH=/home/a/coders",
      "MAGICK_HOME=/opt/im",
      "MAGICK_AREA_LIMIT=100GP",
      "magick_memory_limit=9GiB",  // Windows' names ignore case
      "MAGICK_=",
      "MAGICKX=1",                 // only begins alike
      "IMAGEMAGICK_NOTE=1",
      "HOME=/home/a",
      "=C:=C:\\pics",              // Windows' hidden entries
  };
  EXPECT_EQ(OutsideImageMagickSettings(environment),
            (std::vector<std::string>{"MAGICK_CONFIGURE_PATH", "MAGICK_CODER_MODULE_PATH",
                                      "MAGICK_HOME", "MAGICK_AREA_LIMIT", "magick_memory_limit",
                                      "MAGICK_"}));
}

}  // namespace
