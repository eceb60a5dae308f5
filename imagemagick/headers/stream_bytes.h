// Bytes of a file's header read one by one, as the JPEG and other header
// readers do: -1 past the end rather than an exception or a stream state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

// Up to `count` bytes from where `in` stands; fewer at the end. The stream's
// state tells the caller whether the file could be read at all.
inline std::string ReadBytes(std::istream& in, std::size_t count) {
  std::string bytes(count, '\0');
  in.read(&bytes[0], static_cast<std::streamsize>(count));
  bytes.resize(static_cast<std::size_t>(in.gcount() > 0 ? in.gcount() : 0));
  return bytes;
}

inline int ReadByte(std::istream& in) {
  const int c = in.get();
  return c == std::char_traits<char>::eof() ? -1 : c;
}

// A big-endian 16-bit word (as JPEG lengths and sizes are); -1 past the end.
inline long ReadBigEndian16(std::istream& in) {
  const int high = ReadByte(in);
  const int low = ReadByte(in);
  return high < 0 || low < 0 ? -1 : (high << 8) | low;
}

// A little-endian 16-bit word (as icon files keep their numbers); -1 past the end.
inline long ReadLittleWord(std::istream& in) {
  const int low = ReadByte(in);
  const int high = ReadByte(in);
  return high < 0 || low < 0 ? -1 : (high << 8) | low;
}

// An unsigned number of `size` bytes (at most 8) of `bytes` from `at`, big-
// or little-endian; the caller has made sure that the bytes are there.
inline std::uint64_t NumberAt(const std::string& bytes, std::size_t at, int size,
                              bool big_endian) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) {
    const std::size_t from = at + static_cast<std::size_t>(big_endian ? i : size - 1 - i);
    value = (value << 8) | static_cast<unsigned char>(bytes[from]);
  }
  return value;
}
