/*
 * Checks HumanSize's text: decimal units of 1000, one decimal below ten, whole numbers from ten
 * up, and "byte" for exactly one.
 */
#include "human_size.h"

#include <gtest/gtest.h>

TEST(HumanSize, AsFileManagersShowSizes) {
  // Rounding can carry into the next unit: 999500 bytes rounds to 1000 KB and is shown as 1.0 MB.
  // The largest value gives 18 EB.
  const std::pair<std::uintmax_t, const char*> cases[] = {
      {0, "0 bytes"},           {1, "1 byte"},           {999, "999 bytes"},
      {1000, "1.0 KB"},         {1049, "1.0 KB"},        {9949, "9.9 KB"},
      {9950, "10 KB"},          {140000, "140 KB"},      {140499, "140 KB"},
      {999499, "999 KB"},       {999500, "1.0 MB"},      {4100000, "4.1 MB"},
      {142000000, "142 MB"},    {2500000000, "2.5 GB"},  {999999999999, "1.0 TB"},
      {UINTMAX_MAX, "18 EB"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(HumanSize(bytes), shown) << bytes;
}
