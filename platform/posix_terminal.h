// Single key presses from a POSIX terminal, coded as the Windows console
// codes them (_getch): arrows and editing keys as 224 + code, F1-F10 as 0 + code.
#pragma once

#include <string>

namespace posix_terminal {

bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();

// Waits for one key on the terminal at standard input with echo, line editing
// and signal keys off (so Ctrl+C is 3), and restores the terminal's mode
// before returning. Returns the first code and stores the second one of a
// two-code key in `second` (-1 when there is none). -1 when no key can come.
int ReadTerminalKey(int& second);

// Maps the bytes that followed an Esc to the two Windows codes of the key.
// Returns false for a sequence we do not know; an empty one is a lone Esc.
bool DecodeEscapeSequence(const std::string& after_escape, int& lead, int& code);

}  // namespace posix_terminal
