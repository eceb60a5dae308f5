#include "shell_link.h"

#include <cstdint>

namespace {

// Link flags of the header.
constexpr std::uint32_t kHasLinkInfo = 1u << 1;
constexpr std::uint32_t kHasWorkingDir = 1u << 4;
constexpr std::uint32_t kIsUnicode = 1u << 7;

constexpr std::uint32_t kFileAttributeArchive = 0x20;
constexpr std::uint32_t kShowNormal = 1;
constexpr std::uint32_t kVolumeIdAndLocalBasePath = 1;
constexpr std::uint32_t kDriveFixed = 3;

void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

std::string Header(std::uint32_t link_flags) {
  std::string header;
  Put32(header, 0x4C);  // header size
  // The shell link class id, 00021401-0000-0000-C000-000000000046.
  header += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  Put32(header, link_flags);
  Put32(header, kFileAttributeArchive);
  header += std::string(std::size_t{3} * 8, '\0');  // creation, access and write times: unknown
  Put32(header, 0);                    // target size: unknown
  Put32(header, 0);                    // icon index
  Put32(header, kShowNormal);
  Put16(header, 0);                    // no hot key
  header += std::string(2 + 4 + 4, '\0');  // reserved
  return header;
}

// The target as a path on a fixed drive; the common path suffix stays empty.
std::string LinkInfo(const std::string& target) {
  constexpr std::uint32_t kHeaderSize = 0x1C;
  std::string volume_id;
  Put32(volume_id, 0x10 + 1);  // size, with an empty volume label
  Put32(volume_id, kDriveFixed);
  Put32(volume_id, 0);     // serial number: unknown
  Put32(volume_id, 0x10);  // volume label offset
  volume_id += '\0';

  const std::uint32_t volume_offset = kHeaderSize;
  const auto base_offset = static_cast<std::uint32_t>(volume_offset + volume_id.size());
  const auto suffix_offset = static_cast<std::uint32_t>(base_offset + target.size() + 1);
  const std::uint32_t size = suffix_offset + 1;

  std::string info;
  Put32(info, size);
  Put32(info, kHeaderSize);
  Put32(info, kVolumeIdAndLocalBasePath);
  Put32(info, volume_offset);
  Put32(info, base_offset);
  Put32(info, 0);  // no network location
  Put32(info, suffix_offset);
  info += volume_id;
  info += target + '\0';
  info += '\0';
  return info;
}

// A counted UTF-16LE string; our paths are ASCII.
std::string UnicodeString(const std::string& text) {
  std::string out;
  Put16(out, static_cast<std::uint32_t>(text.size()));
  for (const char c : text) Put16(out, static_cast<unsigned char>(c));
  return out;
}

}  // namespace

std::string ShellLinkBytes(const std::string& target, const std::string& working_folder) {
  std::string link = Header(kHasLinkInfo | kHasWorkingDir | kIsUnicode);
  link += LinkInfo(target);
  link += UnicodeString(working_folder);
  Put32(link, 0);  // terminal block: no extra data
  return link;
}
