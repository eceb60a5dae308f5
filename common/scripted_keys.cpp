/*
 * Gives the next character that is not a line end, or -1 at the end of the stream.
 */
#include "scripted_keys.h"

int ReadScriptedKey(std::istream& in) {
  for (;;) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) return -1;
    if (c != '\r' && c != '\n') return c;
  }
}
