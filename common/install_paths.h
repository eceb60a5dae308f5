// Where the resizer finds its tools and its preferences: fixed Windows paths,
// which the platform binding maps to a real folder on other systems.
#pragma once

constexpr char InstallDir[] = "C:\\PROGRA~1\\PIXSHR~1\\";
constexpr char PreferencesFileName[] = "pixshrink_preferences.txt";
constexpr char PreferencesFile[] = "C:\\PROGRA~1\\PIXSHR~1\\pixshrink_preferences.txt";
