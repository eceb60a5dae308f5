// The steps that a source's header asks for beyond the plain copy: which of
// its pictures to read, its orientation applied to the pixels, CMYK through
// a profile to sRGB, and the colour profile and EXIF of HEIC and AVIF
// attached as JPEG readers expect them. Plain sources get none of them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "source_traits.h"

// Files written for one ImageMagick run, removed with the last recipe that
// names them.
class ScratchFiles {
 public:
  ScratchFiles() = default;
  ScratchFiles(const ScratchFiles&) = delete;
  ScratchFiles& operator=(const ScratchFiles&) = delete;
  ~ScratchFiles();
  // A new file holding `bytes` in the system's temporary folder; empty
  // when it cannot be written.
  std::string Write(const std::string& bytes, const std::string& extension);
  // A new name in the same folder for the file `source` (a hard link, else
  // a symbolic link, else a copy), ending in `extension`; empty (and `error`
  // says why) when none can be made.
  std::string Link(const std::filesystem::path& source, const std::string& extension,
                   std::string& error);

 private:
  std::vector<std::filesystem::path> files_;
};

struct SourceSteps {
  int picture = 0;                  // the frame that ImageMagick reads
  int orientation = 1;              // turned upright by -auto-orient unless 1
  bool turn_outright = false;       // not every ImageMagick reads it from this format
  bool to_srgb = false;             // CMYK or YCCK
  std::string assumed_profile;      // for CMYK without a profile of its own
  std::string srgb_profile;         // empty: no profile found, a plain conversion
  std::string exif_file;            // HEIF: EXIF to attach in place of ImageMagick's
  std::string colour_profile_file;  // HEIF: the profile to attach
  bool strip = false;               // none of the source's metadata in the copy
  std::string strip_srgb_profile;   // what the pixels go to before their profile goes
  std::shared_ptr<ScratchFiles> scratch;
};

// The steps for the file at `source`, read from its header; `strip`: its
// copy carries none of its metadata.
SourceSteps SourceStepsFor(const std::filesystem::path& source, bool strip);

// The profiles that CMYK sources are converted with: the CMYK one assumed
// for sources without their own, shipped beside the adapter, else the
// system's; sRGB, the adapter's own, written to `scratch`. Empty where
// there is none.
struct ProfileFiles {
  std::string cmyk;
  std::string srgb;
};
ProfileFiles FindProfileFiles(ScratchFiles& scratch);

// The steps from the traits; `scratch` receives the files that HEIF
// profiles are written to.
SourceSteps SourceStepsOf(const SourceTraits& traits, const ProfileFiles& profiles,
                          const std::shared_ptr<ScratchFiles>& scratch);

// Right after the source is read: its profiles and orientation.
void AddReadingSteps(const SourceSteps& steps, std::vector<std::string>& args);

// After the resize, where they cost least: the colour conversion, and the
// metadata removed where it is to go.
void AddColourSteps(const SourceSteps& steps, std::vector<std::string>& args);
