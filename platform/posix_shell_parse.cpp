// Pure parts of the POSIX interpreter: word splitting and path mapping.
// Kept free of system calls so they can be unit-tested and fuzzed anywhere.
#include "posix_shell.h"

#include <cctype>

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

}  // namespace

std::string MapWindowsPath(const std::string& word, const HostFolders& folders) {
  std::string rest;
  if (StripFolderPrefix(word, "C:\\PROGRA~1\\PIXSHR~1", rest) ||
      StripFolderPrefix(word, "C:\\Program files\\Pixshrink", rest)) {
    return folders.install_dir + BackslashesToSlashes(rest);
  }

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
  std::string home;
  if (user == folders.current_user) {
    home = folders.home;
  } else if (folders.home_of != nullptr) {
    home = folders.home_of(user);
  }
  if (home.empty()) return word;
  return home + "/Desktop" + BackslashesToSlashes(after_desktop);
}

}  // namespace posix_shell
