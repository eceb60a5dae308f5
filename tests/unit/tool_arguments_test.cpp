/*
 * Tests that only the exact commands pixshrink issues become requests: a six-word convert command
 * for one file and a seven-word mogrify command for a folder, each optionally carrying a size
 * limit and -strip right after the resize. Anything else yields no request. NameAsGiven turns a
 * name back into the form to show.
 */
#include <gtest/gtest.h>

#include "tool_arguments.h"

namespace {

using Args = std::vector<std::string>;

TEST(ParseConvertArguments, TakesPixshrinksFileCommandOnly) {
  const std::optional<FileRequest> request = ParseConvertArguments(
      {"./-a%d.png", "-filter", "catrom", "-resize", "640x640", "./-a%%d_640.jpg"});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->source, "./-a%d.png");
  EXPECT_EQ(request->filter, "catrom");
  EXPECT_EQ(request->box.width, 640);
  EXPECT_EQ(request->target, "./-a%d_640.jpg");  // the name the copy really gets

  // Rejected: a missing filter and resize, a percentage, a zero box, a box with a flag, and an
  // extra trailing word.
  const Args others[] = {
      {"a.png", "b.jpg"},
      {"a.png", "-filter", "catrom", "-resize", "50%", "b.jpg"},
      {"a.png", "-filter", "catrom", "-resize", "0x0", "b.jpg"},
      {"a.png", "-filter", "catrom", "-resize", "800x800>", "b.jpg"},
      {"a.png", "-filter", "catrom", "-resize", "800x800", "b.jpg", "c.jpg"},
  };
  // The streamed word is args[0] for the two-word list (4 % 2 = 0) and the resize value for the
  // others.
  for (const Args& args : others) EXPECT_FALSE(ParseConvertArguments(args)) << args[4 % args.size()];

  const std::optional<FileRequest> unnamed =
      ParseConvertArguments({"", "-filter", "catrom", "-resize", "800x800", "_800.jpg"});
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->source, "");
}

TEST(NameAsGiven, UndoesOnlyThePrefixThatPixshrinkAdds) {
  // The ./ comes off before a leading - or @ and before jpg:photo.png, but not before dir/a:b.png,
  // a plain name or nothing; names without it are shown unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"./-h", "-h"},
      {"./@list.png", "@list.png"},
      {"./jpg:photo.png", "jpg:photo.png"},
      {"./-h_800.jpg", "-h_800.jpg"},
      {"./photo.png", "./photo.png"},  // typed so: shown so
      {"./dir/a:b.png", "./dir/a:b.png"},
      {"-h", "-h"},
      {"/abs/-h", "/abs/-h"},
      {"./", "./"},
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(NameAsGiven(name), shown) << name;
}

TEST(ParseMogrifyArguments, TakesPixshrinksFolderCommandOnly) {
  const std::optional<FolderRequest> request =
      ParseMogrifyArguments({"-format", "jpg", "-resize", "800x800", "-path", "my pics", "*.*"});
  ASSERT_TRUE(request);
  EXPECT_EQ(request->output_folder, "my pics");
  EXPECT_EQ(request->box.height, 800);
  EXPECT_FALSE(ParseMogrifyArguments({"-format", "png", "-resize", "800x800", "-path", "r", "*.*"}));
  EXPECT_FALSE(ParseMogrifyArguments({"-format", "jpg", "-resize", "800x800", "-path", "r", "a.png"}));
}

TEST(ParseSharing, TakesTheLimitAndStripInPixshrinksOrderOnly) {
  const Args file{"a.png", "-filter", "catrom", "-resize", "800x800"};
  const Args folder{"-format", "jpg", "-resize", "800x800"};
  const Args folder_end{"-path", "resized", "*.*"};
  struct Case {
    Args sharing;
    bool taken;
    std::uintmax_t limit;
    bool strip;
  };
  // The limit must be a plain positive decimal of bounded length and must come before -strip; each
  // option may appear at most once, with no other defines or options. A taken command without the
  // define has limit 0.
  const Case cases[] = {
      {{}, true, 0, false},
      {{"-define", "jpeg:extent=300000"}, true, 300000, false},
      {{"-strip"}, true, 0, true},
      {{"-define", "jpeg:extent=307200", "-strip"}, true, 307200, true},
      {{"-strip", "-define", "jpeg:extent=300000"}, false, 0, false},
      {{"-define", "jpeg:extent=0"}, false, 0, false},
      {{"-define", "jpeg:extent=300KB"}, false, 0, false},
      {{"-define", "jpeg:extent=-5"}, false, 0, false},
      {{"-define", "jpeg:extent="}, false, 0, false},
      {{"-define", "jpeg:extent=1234567890123456"}, false, 0, false},
      {{"-define", "jpeg:quality=50"}, false, 0, false},
      {{"-define"}, false, 0, false},
      {{"-strip", "-strip"}, false, 0, false},
      {{"-quality", "50"}, false, 0, false},
  };
  // Each sharing list goes right after the resize in both commands, and both parsers must agree.
  for (const Case& c : cases) {
    Args convert = file;
    convert.insert(convert.end(), c.sharing.begin(), c.sharing.end());
    convert.push_back("a_800.jpg");
    Args mogrify = folder;
    mogrify.insert(mogrify.end(), c.sharing.begin(), c.sharing.end());
    mogrify.insert(mogrify.end(), folder_end.begin(), folder_end.end());
    const std::optional<FileRequest> as_file = ParseConvertArguments(convert);
    const std::optional<FolderRequest> as_folder = ParseMogrifyArguments(mogrify);
    const std::string shown = c.sharing.empty() ? "none" : c.sharing.back();
    // ASSERT rather than EXPECT, because the lines below dereference both optionals.
    ASSERT_EQ(as_file.has_value(), c.taken) << shown;
    ASSERT_EQ(as_folder.has_value(), c.taken) << shown;
    if (!c.taken) continue;
    EXPECT_EQ(as_file->target, "a_800.jpg");
    EXPECT_EQ(as_folder->output_folder, "resized");
    EXPECT_EQ(as_file->sharing.size_limit, c.limit) << shown;
    EXPECT_EQ(as_folder->sharing.size_limit, c.limit) << shown;
    EXPECT_EQ(as_file->sharing.strip, c.strip) << shown;
    EXPECT_EQ(as_folder->sharing.strip, c.strip) << shown;
  }
}

}  // namespace
