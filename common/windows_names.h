// Names that Windows keeps for devices, in one rule for the folder-name
// setting and for the files of a dropped folder.
#pragma once

#include <string>

// The device name that `name` means on Windows (CON, PRN, AUX, NUL, COM1-9,
// LPT1-9, in any case, with any extension and with spaces before it:
// "con.txt" and "CON .jpg" are the console too), or "" when it means none.
std::string WindowsDeviceName(const std::string& name);
