// How long ImageMagick may take over one source. Some files keep it busy
// for ever (an SVG whose elements nest each other, a self-including file);
// a time limit makes such a file cost only itself. ImageMagick's own
// "-limit time" is not heeded by every reader, so the adapter watches each
// run as well and ends it when its time is up.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Far more than a real photo of 24 to 100 megapixels takes on a slow machine.
inline constexpr int kDefaultSecondsPerSource = 120;

// The seconds per source that `setting` asks for (a whole number from 1 to
// kDefaultSecondsPerSource), else the default. Only tests and maintainers set it,
// through PIXSHRINK_SECONDS_PER_IMAGE, so that a slow file fails quickly.
int SecondsPerSourceFrom(const char* setting);

// The seconds per source for this run, from the environment.
int SecondsPerSource();

// ImageMagick's own limit for a run over `sources` sources: its clock runs
// from the start of the run.
std::vector<std::string> TimeLimitArguments(int seconds_per_source, std::size_t sources);

// The reason given to a file that took too long: "took longer than N s to read".
std::string TookTooLong(int seconds);
