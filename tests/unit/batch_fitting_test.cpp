/*
 * Checks FittingCount, which decides how many copies of a folder go into one ImageMagick run,
 * against the real limits. On Windows that is the command line CreateProcessW gets, counted in
 * UTF-16 units, and elsewhere the argument bytes execve counts. BatchRun builds the arguments of
 * the first count photos as a batch would, and each test measures them. A test passes only when
 * the batch both fits and fills more than half the limit.
 */
#include "batch_fitting.h"

#include <gtest/gtest.h>

#include "make_copy.h"
#include "os.h"
#include "windows_command_line.h"

namespace {

// A folder of photos with long names, as a camera and a patient user make
// them, on one system's paths.
struct Folder {
  // One CopyJob per photo: its source and its copy in the resized subfolder.
  std::vector<CopyJob> jobs;
  std::vector<CopyRecipe> recipes;
  // The indexes of the photos in the batch, here every photo in order.
  std::vector<std::size_t> batch;
  std::vector<std::string> outputs;  // the partial files a batch writes
  std::vector<std::string> records;  // and the record of each copy's source
};

Folder PhotosIn(const std::string& folder, char separator, std::size_t count) {
  Folder photos;
  // Every name is "Urlaub am Meer ", 120 x's and its number, so all are long and differ only in
  // their last digits.
  const std::string long_name(120, 'x');
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = "Urlaub am Meer " + long_name + " " + std::to_string(i);
    const std::string source = folder + separator + name + ".jpg";
    const std::string resized = folder + separator + "resized";
    photos.jobs.push_back({source, resized + separator + name + ".jpg"});
    CopyRecipe recipe;
    recipe.source = source;
    // Every photo gets the same decode size and copy size, so only the paths change the length of
    // each copy's words.
    recipe.decode_size = Box{1000, 750};
    recipe.size = Box{800, 600};
    recipe.exact_size = true;
    photos.recipes.push_back(recipe);
    photos.batch.push_back(i);
    // The longest name a partial file gets: a ten-digit process id.
    photos.outputs.push_back(resized + separator + ".pixshrink-partial-4294967295-99-999999.jpg");
    photos.records.push_back(resized + separator + ".pixshrink-partial-4294967295-99-999999.txt");
  }
  return photos;
}

// Uses BatchArguments and ImageMagickRun, the same calls the program makes, so the words measured
// are the ones a real run would get. Count must not exceed the photos made.
std::vector<std::string> BatchRun(const Folder& photos, std::size_t count) {
  const std::vector<CopyRecipe> recipes(photos.recipes.begin(), photos.recipes.begin() + count);
  const std::vector<std::string> outputs(photos.outputs.begin(), photos.outputs.begin() + count);
  const std::vector<std::string> records(photos.records.begin(), photos.records.begin() + count);
  return ImageMagickRun({"C:\\Program Files\\ImageMagick-7.0.8-Q16\\magick.exe", "convert"},
                        BatchArguments(recipes, outputs, records));
}

// What CreateProcessW counts: UTF-16 units.
std::size_t Utf16Units(const std::string& text) {
  // Counts one unit for each byte that is not a UTF-8 continuation byte (10xxxxxx), and one more
  // for a four-byte lead, F0 and up, whose code point needs a surrogate pair. "ü" (C3 BC) counts
  // 1, and a four-byte character counts 2.
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++units;
    if (byte >= 0xF0) ++units;  // a surrogate pair
  }
  return units;
}

// What execve counts against its limit: each word, its end and its pointer.
std::size_t ArgumentBytes(const std::vector<std::string>& words) {
  // Starts with one pointer for the null that ends argv. Each word then adds its bytes, its
  // terminating zero and its pointer. With 8-byte pointers, {"convert"} gives 8 + 7 + 1 + 8 = 24.
  std::size_t bytes = sizeof(char*);
  for (const std::string& word : words) bytes += word.size() + 1 + sizeof(char*);
  return bytes;
}

TEST(FittingCount, ABatchOnWindowsFitsItsCommandLineAndFillsMostOfIt) {
  const Folder photos = PhotosIn("C:\\Users\\J\xc3\xbcrgen M\xc3\xbcller\\Pictures\\2024", '\\', 400);
  const std::vector<std::string> imagemagick = {
      "C:\\Program Files\\ImageMagick-7.0.8-Q16\\magick.exe", "convert"};
  const std::size_t count =
      FittingCount(imagemagick, photos.jobs, photos.recipes, photos.batch, kWindowsLongestCommandLine);
  // More than one but fewer than all 400 photos, so the limit really cut the batch.
  ASSERT_GT(count, 1u);
  ASSERT_LT(count, photos.batch.size());
  const std::size_t units = Utf16Units(WindowsCommandLine(BatchRun(photos, count)));
  EXPECT_LT(units, 32767u);  // CreateProcessW's limit, its terminating zero included
  // Over half the limit, so a count that fits but is far too small still fails.
  EXPECT_GT(units, kWindowsLongestCommandLine / 2);
}

TEST(FittingCount, ABatchOnThisSystemFitsItsArgumentLimitAndFillsMostOfIt) {
  // The photos are made numerous enough for this system's argument limit to be reached.
  const Folder photos = PhotosIn("/home/user/Pictures/2024", '/', 20000);
  const std::size_t longest = adapter_os::LongestCommandLine();
  const std::size_t count =
      FittingCount({"convert"}, photos.jobs, photos.recipes, photos.batch, longest);
  ASSERT_GT(count, 1u);
  ASSERT_LT(count, photos.batch.size());
  const std::size_t bytes = ArgumentBytes(BatchRun(photos, count));
  EXPECT_LE(bytes, longest);
  EXPECT_GT(bytes, longest / 2);
}

// A 10-byte limit is shorter than any one copy's words. One copy is still given, so no photo is
// left without a run.
TEST(FittingCount, OneCopyGoesEvenWhenItAloneIsLongerThanTheLimit) {
  const Folder photos = PhotosIn("/home/user/Pictures", '/', 3);
  EXPECT_EQ(FittingCount({"convert"}, photos.jobs, photos.recipes, photos.batch, 10), 1u);
}

}  // namespace
