// Pure parts of the POSIX interpreter: word splitting and path mapping.
// Kept free of system calls so they can be unit-tested and fuzzed anywhere.
#include "posix_shell.h"

#include <cctype>

#include "install_paths.h"

namespace posix_shell {

CommandLine ParseCommandLine(const std::string& text) {
  CommandLine result;
  std::string word;
  bool in_word = false;  // a word has started, even if it is still empty ("")
  bool quoted = false;
  bool target_next = false;

  auto finish_word = [&] {
    if (!in_word) return;
    if (target_next) {
      result.redirect_target = word;
      target_next = false;
    } else if (!result.redirected) {
      result.words.push_back(word);
    }
    word.clear();
    in_word = false;
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c != '"') {
        word += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        word += '"';  // "" inside quotes: one literal quote
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == ' ' || c == '\t') {
      finish_word();
    } else if (c == '"') {
      quoted = true;
      in_word = true;
    } else if (c == '>' && !result.redirected) {
      finish_word();
      result.redirected = true;
      target_next = true;
    } else {
      word += c;
      in_word = true;
    }
  }
  finish_word();
  return result;
}

namespace {

// When `text` starts with `prefix` (ASCII case-insensitively) followed by a
// backslash or the end, stores the remainder (from that backslash) in `rest`.
bool StripFolderPrefix(const std::string& text, const std::string& prefix,
                       std::string& rest) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(prefix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  if (text.size() > prefix.size() && text[prefix.size()] != '\\') return false;
  rest = text.substr(prefix.size());
  return true;
}

std::string BackslashesToSlashes(std::string text) {
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

bool EndsWithIgnoringCase(const std::string& text, const std::string& suffix) {
  std::string rest;
  return text.size() >= suffix.size() &&
         StripFolderPrefix(text.substr(text.size() - suffix.size()), suffix, rest);
}

// Whether `word` lies in the install folder; `rest` gets the part after it.
bool SplitInstallPath(const std::string& word, std::string& rest) {
  return StripFolderPrefix(word, FolderWord(InstallDir), rest) ||
         StripFolderPrefix(word, FolderWord(InstallDirLongName), rest);
}

}  // namespace

std::string MapWindowsPath(const std::string& word, const HostFolders& folders) {
  std::string rest;
  if (SplitInstallPath(word, rest)) return folders.install_dir + BackslashesToSlashes(rest);

  std::string profile;
  if (!StripFolderPrefix(word, "C:\\DOCUME~1", profile) || profile.size() < 2) {
    return word;
  }
  const std::size_t name_end = profile.find('\\', 1);
  if (name_end == std::string::npos || name_end == 1) return word;
  const std::string user = profile.substr(1, name_end - 1);
  std::string after_desktop;
  if (!StripFolderPrefix(profile.substr(name_end + 1), "Desktop", after_desktop)) {
    return word;
  }
  std::string desktop;
  if (user == folders.current_user) {
    desktop = folders.desktop;
  } else if (folders.home_of != nullptr) {
    const std::string home = folders.home_of(user);
    if (!home.empty()) desktop = home + "/Desktop";
  }
  if (desktop.empty()) return word;
  // Desktops take a file for a launcher by its name, never by its content.
  if (EndsWithIgnoringCase(after_desktop, ".lnk")) {
    after_desktop.replace(after_desktop.size() - 4, 4, ".desktop");
  }
  return desktop + BackslashesToSlashes(after_desktop);
}

std::string MapWindowsPathToRead(const std::string& word, const HostFolders& folders,
                                 bool (*exists)(const std::string& path)) {
  const std::string mapped = MapWindowsPath(word, folders);
  std::string rest;
  if (folders.program_folder.empty() || !SplitInstallPath(word, rest) || exists(mapped)) {
    return mapped;
  }
  const std::string beside_program = folders.program_folder + BackslashesToSlashes(rest);
  return exists(beside_program) ? beside_program : mapped;
}

namespace {

// The value of one `XDG_DESKTOP_DIR=...` line as the shell would read it:
// "$HOME" expanded at the start, double quotes removed, backslash escapes
// inside them resolved. False for any other line or a relative value.
bool DesktopLineValue(const std::string& line, const std::string& home, std::string& value) {
  const char kName[] = "XDG_DESKTOP_DIR";
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line.compare(i, sizeof kName - 1, kName) != 0) return false;
  i = line.find_first_not_of(" \t", i + sizeof kName - 1);
  if (i == std::string::npos || line[i] != '=') return false;
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos) return false;

  std::string text;
  if (line[i] == '"') {
    for (++i; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      text += line[i];
    }
  } else {
    text = line.substr(i, line.find_last_not_of(" \t\r") + 1 - i);
  }
  if (text.compare(0, 5, "$HOME") == 0 && (text.size() == 5 || text[5] == '/')) {
    text = home + text.substr(5);
  } else if (text.empty() || text[0] != '/') {
    return false;
  }
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  value = text;
  return true;
}

}  // namespace

std::string DesktopFromUserDirs(const std::string& user_dirs_text, const std::string& home) {
  std::string desktop;
  std::size_t start = 0;
  while (start < user_dirs_text.size()) {
    std::size_t end = user_dirs_text.find('\n', start);
    if (end == std::string::npos) end = user_dirs_text.size();
    std::string value;
    // As when the shell reads the file, a later line wins.
    if (DesktopLineValue(user_dirs_text.substr(start, end - start), home, value)) {
      desktop = value;
    }
    start = end + 1;
  }
  return desktop;
}

}  // namespace posix_shell
