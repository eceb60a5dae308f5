/*
 * Checks the command text that hands images to ImageMagick. It covers FileCommand for one image,
 * with OutputPath naming the copy beside it; the folder commands, SubfolderCommand and
 * FolderCommand; QuotedWord; and the words CopyOptionWords adds for --under and --no-metadata.
 * Each expected command is a whole string, so any change to word order, quoting or spacing shows.
 */
#include <gtest/gtest.h>

#include "commands.h"
#include "install_paths.h"

namespace {

struct FileCase {
  const char* item;
  const char* size;
  const char* command;
};

// Only the file's own name is cut, at its last dot. "a.b.jpg" gives "a.b_800.jpg", a name without
// a dot keeps all of itself, and a dot in a folder name is ignored. The geometry is built by the
// test as size "x" size.
TEST(FileCommand, CutsAtTheLastDotOfTheFilesOwnName) {
  const FileCase cases[] = {
      {"C:\\pics\\a.b.jpg", "800",
       "C:\\PROGRA~1\\PIXSHR~1\\convert.exe \"C:\\pics\\a.b.jpg\" -filter catrom -resize "
       "800x800 \"C:\\pics\\a.b_800.jpg\""},
      {"C:\\pics\\photo", "800",
       "C:\\PROGRA~1\\PIXSHR~1\\convert.exe \"C:\\pics\\photo\" -filter catrom -resize "
       "800x800 \"C:\\pics\\photo_800.jpg\""},
      {"C:\\my.pics\\a.jpg", "800",
       "C:\\PROGRA~1\\PIXSHR~1\\convert.exe \"C:\\my.pics\\a.jpg\" -filter catrom -resize "
       "800x800 \"C:\\my.pics\\a_800.jpg\""},
      {".\\a.jpg", "800",
       "C:\\PROGRA~1\\PIXSHR~1\\convert.exe \".\\a.jpg\" -filter catrom -resize 800x800 "
       "\".\\a_800.jpg\""},
      {"C:\\My Pictures\\a.jpg", "800",
       "C:\\PROGRA~1\\PIXSHR~1\\convert.exe \"C:\\My Pictures\\a.jpg\" -filter catrom "
       "-resize 800x800 \"C:\\My Pictures\\a_800.jpg\""},
      {"C:\\pics\\a.jpg", "640",
       "C:\\PROGRA~1\\PIXSHR~1\\convert.exe \"C:\\pics\\a.jpg\" -filter catrom -resize "
       "640x640 \"C:\\pics\\a_640.jpg\""},
  };
  for (const FileCase& c : cases) {
    const std::string size = c.size;
    EXPECT_EQ(FileCommand(InstallDir, c.item, size, size + "x" + size), c.command) << c.item;
  }
}

// A leading dot starts no extension, so ".hidden" becomes ".hidden_800.jpg". "trailing." loses
// only its last dot, and an empty item gives "_800.jpg".
TEST(OutputPath, StaysBesideTheItemAndNeverCollidesForDifferentStems) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/my.pics/a.b.c.jpg", "/home/u/my.pics/a.b.c_800.jpg"},
      {"/home/u/.hidden", "/home/u/.hidden_800.jpg"},  // a leading dot starts no extension
      {"pics/.a.jpg", "pics/.a_800.jpg"},
      {"a.1.jpg", "a.1_800.jpg"},
      {"a.2.jpg", "a.2_800.jpg"},
      {"dir.d/noext", "dir.d/noext_800.jpg"},
      {"", "_800.jpg"},
      {"trailing.", "trailing_800.jpg"},
  };
  for (const auto& [item, output] : cases) {
    EXPECT_EQ(OutputPath(item, "800"), output) << item;
  }
}

// Items that start with - or @, or have a colon before their first separator, get "./" in front so
// ImageMagick reads them as plain files. Those that already start with a folder, and Windows drive
// forms such as "C:a.png", stay as they are. A percent sign is doubled only in the output name,
// and brackets are kept. An empty install folder leaves a bare convert.exe.
TEST(FileCommand, KeepsNamesThatImageMagickWouldMisreadPlain) {
  const std::pair<const char*, const char*> cases[] = {  // item, its two words
      {"-resize.png", "\"./-resize.png\" -filter catrom -resize 800x800 \"./-resize_800.jpg\""},
      {"@list.png", "\"./@list.png\" -filter catrom -resize 800x800 \"./@list_800.jpg\""},
      {"jpg:photo.png", "\"./jpg:photo.png\" -filter catrom -resize 800x800 \"./jpg:photo_800.jpg\""},
      {"label:x/a.png", "\"./label:x/a.png\" -filter catrom -resize 800x800 \"./label:x/a_800.jpg\""},
      {"a%d.png", "\"a%d.png\" -filter catrom -resize 800x800 \"a%%d_800.jpg\""},
      {"/pics/-a:b.png", "\"/pics/-a:b.png\" -filter catrom -resize 800x800 \"/pics/-a:b_800.jpg\""},
      {"pics/x:y.png", "\"pics/x:y.png\" -filter catrom -resize 800x800 \"pics/x:y_800.jpg\""},
      {"C:\\pics\\-a.png", "\"C:\\pics\\-a.png\" -filter catrom -resize 800x800 \"C:\\pics\\-a_800.jpg\""},
      {"C:a.png", "\"C:a.png\" -filter catrom -resize 800x800 \"C:a_800.jpg\""},
      {"pic[1].png", "\"pic[1].png\" -filter catrom -resize 800x800 \"pic[1]_800.jpg\""},
  };
  for (const auto& [item, words] : cases) {
    EXPECT_EQ(FileCommand("", item, "800", "800x800"), std::string("convert.exe ") + words)
        << item;
  }
}

// A quote inside the name is doubled, and an empty name still becomes a quoted pair, so it remains
// one word.
TEST(QuotedWord, DoublesQuotesInsideTheName) {
  EXPECT_EQ(QuotedWord("a b"), "\"a b\"");
  EXPECT_EQ(QuotedWord("say \"hi\".jpg"), "\"say \"\"hi\"\".jpg\"");
  EXPECT_EQ(QuotedWord(""), "\"\"");
}

TEST(FolderCommands, UseTheOutputFolderSetting) {
  EXPECT_EQ(SubfolderCommand("resized"), "mkdir resized");
  EXPECT_EQ(FolderCommand(InstallDir, "800x800", "resized"),
            "C:\\PROGRA~1\\PIXSHR~1\\mogrify -format jpg -resize 800x800 -path resized *.*");
  EXPECT_EQ(SubfolderCommand("thumbs"), "mkdir thumbs");
  EXPECT_EQ(FolderCommand(InstallDir, "640x640", "thumbs"),
            "C:\\PROGRA~1\\PIXSHR~1\\mogrify -format jpg -resize 640x640 -path thumbs *.*");
}

// The extent define comes before -strip, and both sit after the geometry and before the output or
// -path. The "1920" box in the options leaves -resize 800x800 as it is, since the geometry
// argument alone sets it.
TEST(CopyOptionWords, FollowTheBoxInBothCommands) {
  struct OptionCase {
    CopyOptions options;
    const char* file_command;
    const char* folder_command;
  };
  const OptionCase cases[] = {
      {{}, "C:\\PROGRA~1\\PIXSHR~1\\convert.exe \"C:\\p\\a.jpg\" -filter catrom -resize 800x800 "
           "\"C:\\p\\a_800.jpg\"",
       "C:\\PROGRA~1\\PIXSHR~1\\mogrify -format jpg -resize 800x800 -path resized *.*"},
      {{"", 300000, false},
       "C:\\PROGRA~1\\PIXSHR~1\\convert.exe \"C:\\p\\a.jpg\" -filter catrom -resize 800x800 "
       "-define jpeg:extent=300000 \"C:\\p\\a_800.jpg\"",
       "C:\\PROGRA~1\\PIXSHR~1\\mogrify -format jpg -resize 800x800 -define jpeg:extent=300000 "
       "-path resized *.*"},
      {{"", 0, true},
       "C:\\PROGRA~1\\PIXSHR~1\\convert.exe \"C:\\p\\a.jpg\" -filter catrom -resize 800x800 "
       "-strip \"C:\\p\\a_800.jpg\"",
       "C:\\PROGRA~1\\PIXSHR~1\\mogrify -format jpg -resize 800x800 -strip -path resized *.*"},
      {{"1920", 307200, true},
       "C:\\PROGRA~1\\PIXSHR~1\\convert.exe \"C:\\p\\a.jpg\" -filter catrom -resize 800x800 "
       "-define jpeg:extent=307200 -strip \"C:\\p\\a_800.jpg\"",
       "C:\\PROGRA~1\\PIXSHR~1\\mogrify -format jpg -resize 800x800 -define jpeg:extent=307200 "
       "-strip -path resized *.*"},
  };
  for (const OptionCase& c : cases) {
    // One word string feeds both commands, so the file command and the folder command always get
    // the same options.
    const std::string words = CopyOptionWords(c.options);
    EXPECT_EQ(FileCommandWithCopyPath(InstallDir, "C:\\p\\a.jpg", "C:\\p\\a_800.jpg", "800x800",
                                      words),
              c.file_command);
    EXPECT_EQ(FolderCommand(InstallDir, "800x800", "resized", words), c.folder_command);
  }
}

}  // namespace
