// The settings menu, shown when the program is started without items.
#pragma once

#include "preferences.h"

// Runs until the user presses 4, or until no key can ever come; changes and
// saves `preferences` as the user confirms. Returns the exit status, 0.
int RunSettingsMenu(Preferences& preferences);
