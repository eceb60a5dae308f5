// The folder of one adapter run's own, in the system's temporary folder:
// ImageMagick starts there, keeps its temporary files there, takes it for
// the user's home and loads the adapter's security policy from there (see
// policy.xml), and no user's configuration; the links and
// profiles written for its runs live there too. Removed when the run ends,
// stopped or not; a later run removes those of runs that were killed.
#pragma once

#include <filesystem>
#include <string>

// The security policy that every ImageMagick the adapter starts loads, as
// policy.xml.
std::string SecurityPolicy();

class RunFolder {
 public:
  RunFolder() = default;
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  ~RunFolder() { Remove(); }

  // Makes the folder, writes the policy into it and sets the environment
  // that ImageMagick is started with. "" when all is in place, else what
  // failed and why: ImageMagick is then not to be started.
  std::string Prepare();
  void Remove();

 private:
  std::filesystem::path folder_;
};

// The process that made a run folder of that name; 0 for other names.
unsigned long RunFolderOwner(const std::string& folder_name);
