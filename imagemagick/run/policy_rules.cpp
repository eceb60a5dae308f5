#include "policy_rules.h"

#include <cctype>

namespace {

// The value of `name="..."` within one <policy ... /> element; empty when absent.
std::string Attribute(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const std::size_t start = element.find(key);
  if (start == std::string::npos) return {};
  const std::size_t from = start + key.size();
  const std::size_t end = element.find('"', from);
  return end == std::string::npos ? std::string() : element.substr(from, end - from);
}

// ImageMagick's glob, for the patterns a policy of coders uses; case is
// ignored, as coder names are upper case in ImageMagick and in any case here.
bool Matches(const char* text, const char* pattern) {
  for (; *pattern != '\0'; ++pattern, ++text) {
    if (*pattern == '*') {
      for (const char* rest = text;; ++rest) {
        if (Matches(rest, pattern + 1)) return true;
        if (*rest == '\0') return false;
      }
    }
    if (*text == '\0') return false;
    if (*pattern != '?' && std::toupper(static_cast<unsigned char>(*pattern)) !=
                               std::toupper(static_cast<unsigned char>(*text))) {
      return false;
    }
  }
  return *text == '\0';
}

// The text without its comments, whose examples are no rules.
std::string WithoutComments(const std::string& text) {
  std::string kept;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find("<!--", at);
    kept += text.substr(at, open == std::string::npos ? std::string::npos : open - at);
    if (open == std::string::npos) break;
    const std::size_t close = text.find("-->", open + 4);
    at = close == std::string::npos ? text.size() : close + 3;
  }
  return kept;
}

}  // namespace

bool PolicyAllowsReading(const std::string& policy, const std::string& coder) {
  const std::string rules = WithoutComments(policy);
  // ImageMagick allows what no rule names.
  bool allowed = true;
  std::size_t at = 0;
  while ((at = rules.find("<policy ", at)) != std::string::npos) {
    const std::size_t end = rules.find('>', at);
    if (end == std::string::npos) break;
    const std::string element = rules.substr(at, end - at);
    at = end;
    if (Attribute(element, "domain") != "coder") continue;
    if (!Matches(coder.c_str(), Attribute(element, "pattern").c_str())) continue;
    std::string rights = Attribute(element, "rights");
    for (char& c : rights) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    allowed = rights.find("read") != std::string::npos;
  }
  return allowed;
}
