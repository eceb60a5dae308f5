#include "fuzz_checks.h"

#include <sstream>

#include "commands.h"
#include "posix_shell.h"
#include "preferences.h"

std::string CheckPreferencesText(const std::string& text) {
  std::istringstream in(text);
  const Preferences preferences = PreferencesFromText(in);
  if (ValidSize(preferences.OutputSize) != preferences.OutputSize) {
    return "size not in its stored form: " + preferences.OutputSize;
  }
  if (!IsValidFolderName(preferences.OutputFolder)) {
    return "invalid folder kept: " + preferences.OutputFolder;
  }
  const int value = LeadingInteger(text);
  if (!ValidSize(text).empty() && std::to_string(value) != ValidSize(text)) {
    return "size and its number disagree";
  }
  return "";
}

namespace {

std::string HomeOfNobody(const std::string&) { return ""; }

}  // namespace

std::string CheckCommandLine(const std::string& text) {
  const posix_shell::CommandLine line = posix_shell::ParseCommandLine(text);
  for (const std::string& word : line.words) {
    if (word.size() > text.size()) return "a word longer than the line";
  }
  const posix_shell::HostFolders folders{"/home/me/.local/share/pixshrink", "me", "/home/me",
                                         "/home/me/Desktop", HomeOfNobody, ""};
  const std::string mapped = posix_shell::MapWindowsPath(text, folders);
  if (mapped != text && mapped.rfind("/home/me/", 0) != 0) return "mapped outside the homes";

  // The guarantee batch mode relies on: the item is one word, byte for byte.
  const std::string command = FileCommand("C:\\PROGRA~1\\PIXSHR~1\\", text, "800", "800x800");
  const std::vector<std::string> words = posix_shell::ParseCommandLine(command).words;
  if (words.size() != 7) return "file command split into " + std::to_string(words.size());
  if (words[1] != PlainImageMagickPath(text)) return "item changed on its way";
  if (words[6] != KeepPercentSigns(OutputPath(PlainImageMagickPath(text), "800"))) {
    return "output changed on its way";
  }
  if (posix_shell::ParseCommandLine(command).redirected) return "a name redirected the output";
  return "";
}
