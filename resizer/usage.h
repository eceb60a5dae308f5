// The texts of --help and --version.
#pragma once

#include <string>

// How to call `program` (its name as started), what it does, where its
// settings are (`preferences_file`) and what its exit status means.
std::string UsageText(const std::string& program, const std::string& preferences_file);

// "Pixshrink VERSION".
std::string VersionText();

// The program's name from its path as started: the part after the last
// "/" or "\".
std::string ProgramName(const std::string& started_as);
