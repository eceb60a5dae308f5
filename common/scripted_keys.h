// Keys typed by a script instead of a person (`printf '2\n640\ny\n4\n' |
// pixshrink`): one key per line, the same on every system.
#pragma once

#include <istream>

// The next key of scripted input: line ends are passed over; -1 at its end.
int ReadScriptedKey(std::istream& in);
