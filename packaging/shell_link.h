// A Windows shell link (.lnk) that starts a program in a working folder,
// written from the documented binary format: header, link flags, link info
// with the target's local path, and the working folder as a string.
#pragma once

#include <string>

// The bytes of a link to `target` (an absolute path on a fixed drive, such as
// C:\PROGRA~1\PIXSHR~1\Pixshrink.exe) that starts it in `working_folder`.
std::string ShellLinkBytes(const std::string& target, const std::string& working_folder);
