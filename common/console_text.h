// Names as the console shows them: as text, never as terminal commands, and
// measured in the columns they take on screen.
#pragma once

#include <cstddef>
#include <string>

// `text` with every control character (C0, DEL, C1) and every byte that is
// not UTF-8 written as "\xNN", so that a name like "b\e]2;title\a.jpg"
// cannot retitle or recolour the terminal.
std::string EscapedForConsole(const std::string& text);

// Columns that `text` (UTF-8, already escaped) takes: two for East Asian
// wide and full-width characters, none for combining marks, one otherwise.
std::size_t DisplayWidth(const std::string& text);

// `text` cut to at most `width` columns, ending in "..." when cut, never
// splitting a character.
std::string FitToWidth(const std::string& text, std::size_t width);
