/*
 * Turns a per-source seconds setting, or the default when it is unusable, into ImageMagick's time
 * limit for a whole run and into the too-long message.
 */
#include "time_limit.h"

#include <cstdlib>

int SecondsPerSourceFrom(const char* setting) {
  if (setting == nullptr || *setting == '\0') return kDefaultSecondsPerSource;
  char* end = nullptr;
  const long seconds = std::strtol(setting, &end, 10);
  if (*end != '\0' || seconds < 1 || seconds > kDefaultSecondsPerSource) {
    return kDefaultSecondsPerSource;
  }
  return static_cast<int>(seconds);
}

int SecondsPerSource() { return SecondsPerSourceFrom(std::getenv("PIXSHRINK_SECONDS_PER_IMAGE")); }

std::vector<std::string> TimeLimitArguments(int seconds_per_source, std::size_t sources) {
  // Zero sources still count as one, so the limit is never 0; for example, 120 s over 3 sources
  // gives 360.
  const unsigned long long seconds =
      static_cast<unsigned long long>(seconds_per_source) * (sources == 0 ? 1 : sources);
  return {"-limit", "time", std::to_string(seconds)};
}

std::string TookTooLong(int seconds) {
  return "took longer than " + std::to_string(seconds) + " s to read";
}
