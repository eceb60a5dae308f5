// The environment that ImageMagick starts in on POSIX: the adapter's own,
// composed by ImageMagickEnvironment (child_environment.h) with what the
// host says of huge pages.
#pragma once

#include <string>
#include <vector>

namespace adapter_os {

// ImageMagick's environment, held for as long as the start needs it.
struct ChildEnvironment {
  std::vector<std::string> entries;
  std::vector<char*> pointers;  // into `entries`, ending in a null
};

void ComposeEnvironment(ChildEnvironment& child);

}  // namespace adapter_os
