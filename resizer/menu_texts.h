// The texts of the settings menu, composed from the current settings, and the
// narrow-column wrap used for the help text.
#pragma once

#include <ostream>
#include <string>

#include "preferences.h"

std::string BannerText();
std::string MenuText(const Preferences& preferences, const std::string& bounding_box);
std::string HelpText(const Preferences& preferences, const std::string& bounding_box);

// Writes `text`, breaking the line at the first space once 30 characters (29
// on later lines) stand on it and at every newline, then one more line end.
// Words are never split.
void PrintWrapped(const std::string& text, std::ostream& out);
