// UTF-8 by hand, the same for Pixshrink and the adapter on every system.
#pragma once

#include <cstddef>
#include <string>

// The length of the UTF-8 sequence at `at` and its code point in `c`; 0 when
// the bytes there are not well-formed UTF-8 (overlong forms, surrogates and
// code points past U+10FFFF included).
std::size_t Utf8SequenceAt(const std::string& text, std::size_t at, char32_t& c);

void AppendUtf8(char32_t c, std::string& out);
