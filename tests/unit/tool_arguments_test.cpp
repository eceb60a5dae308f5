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

  const Args others[] = {
      {"a.png", "b.jpg"},
      {"a.png", "-filter", "catrom", "-resize", "50%", "b.jpg"},
      {"a.png", "-filter", "catrom", "-resize", "0x0", "b.jpg"},
      {"a.png", "-filter", "catrom", "-resize", "800x800>", "b.jpg"},
      {"a.png", "-filter", "catrom", "-resize", "800x800", "b.jpg", "c.jpg"},
  };
  for (const Args& args : others) EXPECT_FALSE(ParseConvertArguments(args)) << args[4 % args.size()];

  const std::optional<FileRequest> unnamed =
      ParseConvertArguments({"", "-filter", "catrom", "-resize", "800x800", "_800.jpg"});
  ASSERT_TRUE(unnamed);
  EXPECT_EQ(unnamed->source, "");
}

TEST(NameAsGiven, UndoesOnlyThePrefixThatPixshrinkAdds) {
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

}  // namespace
