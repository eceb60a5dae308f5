/*
 * Tests DecodeEscapeSequence, which turns the tail of a terminal escape sequence into the lead and
 * code values a Windows console gives for the same key. Key handling written for those codes then
 * works unchanged on a POSIX terminal.
 */
#include <gtest/gtest.h>

#include "posix_terminal.h"

namespace {

TEST(DecodeEscapeSequence, GivesTheTwoWindowsCodesOfAKey) {
  struct Case {
    const char* tail;
    int lead;
    int code;
  };
  // Cursor and editing keys give lead 224 and function keys give lead 0. Different sequence forms
  // for the same key, such as [A and OA, give the same pair.
  const Case cases[] = {
      {"[A", 224, 72}, {"[B", 224, 80}, {"[D", 224, 75}, {"[C", 224, 77},  // arrows
      {"OA", 224, 72}, {"[H", 224, 71}, {"[F", 224, 79}, {"[1~", 224, 71},
      {"[4~", 224, 79}, {"[5~", 224, 73}, {"[6~", 224, 81}, {"[2~", 224, 82},
      {"[3~", 224, 83}, {"OP", 0, 59},  {"OS", 0, 62},  {"[15~", 0, 63},
      {"[21~", 0, 68},  {"[[A", 0, 59},
  };
  for (const Case& c : cases) {
    int lead = -1;
    int code = -1;
    ASSERT_TRUE(posix_terminal::DecodeEscapeSequence(c.tail, lead, code)) << c.tail;
    EXPECT_EQ(lead, c.lead) << c.tail;
    EXPECT_EQ(code, c.code) << c.tail;
  }
  // Empty, cut-short and unknown tails must make the decoder return false.
  for (const char* unknown : {"", "[", "[Z", "[99~", "x"}) {
    int lead = -1;
    int code = -1;
    EXPECT_FALSE(posix_terminal::DecodeEscapeSequence(unknown, lead, code)) << unknown;
  }
}

}  // namespace
