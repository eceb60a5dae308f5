/*
 * Builds a Windows shell link for a target and working folder, then reads it back field by field.
 * The link must have a fixed header and flags, then a link info block naming a fixed drive and the
 * target as local base path. After that comes only the working folder, as a counted UTF-16 string,
 * and a terminal block that ends the file.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "shell_link.h"

namespace {

// Little-endian read: bytes are combined from the highest address down. at() throws on a short
// link, so a truncated link fails the test instead of reading past the end.
std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// Little-endian 16-bit read, low byte first.
std::uint16_t Read16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes.at(at)) |
                                    static_cast<unsigned char>(bytes.at(at + 1)) << 8);
}

// Reads a link back as a shell would: header, flags, link info, strings.
TEST(ShellLink, ParsesBackToTheTargetAndWorkingFolder) {
  const std::string target = R"(C:\PROGRA~1\PIXSHR~1\Pixshrink.exe)";
  const std::string folder = R"(C:\PROGRA~1\PIXSHR~1\)";
  const std::string link = ShellLinkBytes(target, folder);

  ASSERT_EQ(Read32(link, 0), 0x4Cu);
  EXPECT_EQ(link.substr(4, 16),
            std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16));
  const std::uint32_t flags = Read32(link, 20);
  EXPECT_EQ(flags & 0x1u, 0u) << "no item id list";
  ASSERT_NE(flags & 0x2u, 0u) << "has link info";
  ASSERT_NE(flags & 0x10u, 0u) << "has working dir";
  ASSERT_NE(flags & 0x80u, 0u) << "strings are unicode";
  EXPECT_EQ(flags & (0x4u | 0x8u | 0x20u | 0x40u), 0u) << "no other strings";
  EXPECT_EQ(Read32(link, 60), 1u) << "shown normally";

  // The link info block starts right after the header, whose size the first field gave as 0x4C.
  const std::size_t info = 0x4C;
  const std::uint32_t info_size = Read32(link, info);
  ASSERT_LE(info + info_size, link.size());
  EXPECT_EQ(Read32(link, info + 4), 0x1Cu);
  EXPECT_EQ(Read32(link, info + 8), 1u) << "volume id and local base path";
  // Offsets inside the link info block count from its start, so each is added to info.
  const std::size_t volume = info + Read32(link, info + 12);
  EXPECT_EQ(Read32(link, volume + 4), 3u) << "fixed drive";
  const std::size_t base = info + Read32(link, info + 16);
  EXPECT_EQ(std::string(link.c_str() + base), target);
  EXPECT_EQ(Read32(link, info + 20), 0u) << "no network path";
  const std::size_t suffix = info + Read32(link, info + 24);
  EXPECT_EQ(link.at(suffix), '\0') << "empty common path suffix";

  std::size_t at = info + info_size;
  const std::uint16_t characters = Read16(link, at);
  std::string working;
  // Each UTF-16 unit is narrowed to one byte, which holds for the ASCII short-name paths used
  // here.
  for (std::uint16_t i = 0; i < characters; ++i) {
    working += static_cast<char>(Read16(link, at + 2 + 2 * i));
  }
  EXPECT_EQ(working, folder);
  at += 2 + 2u * characters;
  EXPECT_EQ(Read32(link, at), 0u) << "terminal block";
  // The terminal block must be the last four bytes, so nothing follows it.
  EXPECT_EQ(at + 4, link.size());
}

}  // namespace
