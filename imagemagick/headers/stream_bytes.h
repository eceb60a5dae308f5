// Bytes of a file's header read one by one, as the JPEG and other header
// readers do: -1 past the end rather than an exception or a stream state.
#pragma once

#include <istream>
#include <string>

inline int ReadByte(std::istream& in) {
  const int c = in.get();
  return c == std::char_traits<char>::eof() ? -1 : c;
}

// A big-endian 16-bit word (as JPEG lengths and sizes are); -1 past the end.
inline long ReadWord(std::istream& in) {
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
