#include "source_steps.h"

#include <fstream>
#include <random>

#include "os.h"
#include "tiff_directory.h"

namespace fs = std::filesystem;

ScratchFiles::~ScratchFiles() {
  std::error_code ignored;
  for (const fs::path& file : files_) fs::remove(file, ignored);
}

namespace {

std::filesystem::path ScratchName(std::mt19937& pick, const fs::path& folder,
                                  const std::string& extension) {
  return folder / adapter_os::NativePath("pixshrink-" + std::to_string(pick()) + extension);
}

}  // namespace

std::string ScratchFiles::Write(const std::string& bytes, const std::string& extension) {
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error);
  if (error) return {};
  std::random_device seed;
  std::mt19937 pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path file = ScratchName(pick, folder, extension);
    std::string why;
    if (!adapter_os::CreateNewFile(file, why)) continue;
    files_.push_back(file);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? adapter_os::PathText(file) : std::string();
  }
  return {};
}

std::string ScratchFiles::Link(const fs::path& source, const std::string& extension,
                               std::string& error) {
  std::error_code failed;
  const fs::path folder = fs::temp_directory_path(failed);
  std::random_device seed;
  std::mt19937 pick(seed());
  for (int attempt = 0; attempt < 100 && !failed; ++attempt) {
    const fs::path link = ScratchName(pick, folder, extension);
    // A hard link needs the same volume, a symbolic one (on Windows) a right
    // that not every user has; a copy always does.
    fs::create_hard_link(source, link, failed);
    if (failed && failed != std::errc::file_exists) fs::create_symlink(source, link, failed);
    if (failed && failed != std::errc::file_exists) fs::copy_file(source, link, failed);
    if (failed == std::errc::file_exists) {
      failed.clear();
      continue;
    }
    if (failed) break;
    files_.push_back(link);
    return adapter_os::PathText(link);
  }
  error = failed ? failed.message() : "no free name";
  return {};
}

namespace {

std::string FirstFile(const std::vector<fs::path>& candidates) {
  for (const fs::path& file : candidates) {
    std::error_code ignored;
    if (fs::is_regular_file(file, ignored)) return adapter_os::PathText(file);
  }
  return {};
}

// icc-profiles-free's sRGB.icc, built in at build time.
std::string SrgbProfile() {
  static const unsigned char bytes[] = {
#include "srgb_profile.inc"
  };
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace

ProfileFiles FindProfileFiles(ScratchFiles& scratch) {
  // Debian's libgs-common holds the same profile.
  return {FirstFile({adapter_os::ShippedFileFolder() / "cmyk.icc",
                     "/usr/share/color/icc/ghostscript/default_cmyk.icc"}),
          scratch.Write(SrgbProfile(), ".icc")};
}

SourceSteps SourceStepsOf(const SourceTraits& traits, const ProfileFiles& profiles,
                          const std::shared_ptr<ScratchFiles>& scratch) {
  SourceSteps steps;
  steps.picture = traits.largest_picture;
  steps.orientation = traits.orientation;
  steps.turn_outright = traits.orientation_unseen;
  if (traits.cmyk) {
    steps.to_srgb = true;
    steps.scratch = scratch;
    // Without a CMYK profile of either kind only a plain conversion is left.
    if (traits.has_colour_profile || !profiles.cmyk.empty()) steps.srgb_profile = profiles.srgb;
    if (!traits.has_colour_profile && !steps.srgb_profile.empty()) steps.assumed_profile = profiles.cmyk;
  }
  if (traits.heif) {
    // The decoder turns the picture upright already: the EXIF must not
    // turn it once more.
    if (!traits.heif_exif.empty()) {
      steps.exif_file = scratch->Write(
          traits.heif_exif.substr(0, 6) + WithUprightOrientation(traits.heif_exif.substr(6)), ".exif");
    }
    if (!traits.heif_colour_profile.empty()) {
      steps.colour_profile_file = scratch->Write(traits.heif_colour_profile, ".icc");
    }
    steps.scratch = scratch;
  }
  return steps;
}

SourceSteps SourceStepsFor(const fs::path& source, bool strip) {
  std::ifstream in(source, std::ios::binary);
  if (!in) return {};
  const SourceTraits traits = ReadSourceTraits(in);
  auto scratch = std::make_shared<ScratchFiles>();
  SourceSteps steps =
      SourceStepsOf(traits, traits.cmyk ? FindProfileFiles(*scratch) : ProfileFiles{}, scratch);
  if (strip) {
    steps.strip = true;
    // CMYK ends in sRGB already. Any other source may carry a profile of its
    // own (Adobe RGB, a phone's Display P3) that some headers do not show.
    if (!steps.to_srgb) steps.strip_srgb_profile = scratch->Write(SrgbProfile(), ".icc");
    steps.scratch = scratch;
  }
  return steps;
}

void AddReadingSteps(const SourceSteps& steps, std::vector<std::string>& args) {
  if (!steps.exif_file.empty()) {
    // ImageMagick's own copy lacks the "Exif" mark that JPEG readers need.
    args.insert(args.end(), {"+profile", "exif", "-profile", "APP1:" + steps.exif_file});
  }
  if (!steps.colour_profile_file.empty()) {
    args.insert(args.end(), {"-profile", "ICC:" + steps.colour_profile_file});
  }
  if (steps.orientation < 2 || steps.orientation > 8) return;
  if (steps.turn_outright) {
    // ImageMagick 6 reads no orientation from these formats, 7 reads it
    // from some: the turn is given outright, as -auto-orient would make it,
    // and the EXIF that could still hold the old orientation goes.
    static const char* const kTurns[][2] = {{"-flop", nullptr},       {"-rotate", "180"},
                                            {"-flip", nullptr},       {"-transpose", nullptr},
                                            {"-rotate", "90"},        {"-transverse", nullptr},
                                            {"-rotate", "270"}};
    const auto& turn = kTurns[(steps.orientation - 2) % 7];
    args.push_back(turn[0]);
    if (turn[1] != nullptr) args.push_back(turn[1]);
    args.insert(args.end(), {"+profile", "exif"});
    return;
  }
  args.push_back("-auto-orient");
}

namespace {

// The pixels go to sRGB through the source's own profile, if it has one
// (without one, ImageMagick only attaches sRGB's): a copy without a profile
// is shown as sRGB, so its colours stay as they were. Then every profile
// and comment goes: EXIF (camera, date, place, the embedded thumbnail), XMP,
// IPTC. The copy's mark is set after this.
void AddStripSteps(const SourceSteps& steps, std::vector<std::string>& args) {
  if (!steps.strip) return;
  if (!steps.strip_srgb_profile.empty()) {
    args.insert(args.end(), {"-profile", "ICC:" + steps.strip_srgb_profile});
  }
  args.push_back("-strip");
}

}  // namespace

void AddColourSteps(const SourceSteps& steps, std::vector<std::string>& args) {
  if (!steps.to_srgb) {
    AddStripSteps(steps, args);
    return;
  }
  if (steps.srgb_profile.empty()) {
    args.insert(args.end(), {"-colorspace", "sRGB"});
  } else {
    // Named as profiles: no file is read by a reader that its name picks.
    if (!steps.assumed_profile.empty()) {
      args.insert(args.end(), {"-profile", "ICC:" + steps.assumed_profile});
    }
    args.insert(args.end(), {"-profile", "ICC:" + steps.srgb_profile});
  }
  AddStripSteps(steps, args);
}
