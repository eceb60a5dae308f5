// Lies in the install folder as convert.exe or mogrify.exe (ADAPTED_TOOL says
// which) and does what Pixshrink asks of that tool with the installed
// ImageMagick, carefully: every copy whole or not at all, one per source,
// on white, and a folder's files shared among the cores. Argument lists that
// are not Pixshrink's go to the ImageMagick tool unchanged.
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console_text.h"
#include "file_kind.h"
#include "gps_notes.h"
#include "human_size.h"
#include "jpeg_file.h"
#include "kept_file.h"
#include "folder_copies.h"
#include "make_copy.h"
#include "os.h"
#include "run_folder.h"
#include "size_steps.h"
#include "temporary_files.h"
#include "tool_arguments.h"

namespace {

constexpr std::string_view kTool = ADAPTED_TOOL;

// Videos, sidecars and other text are not handed to ImageMagick, which would
// read some of them as a blank picture. `name_problem`: why the copy can
// have no name, told when the file is one that would get a copy.
CopyOutcome CopyByKind(const std::vector<std::string>& imagemagick, const FileRequest& request,
                       const std::string& name_problem, adapter_os::HeldFolder& folder) {
  if (request.source.empty()) return {false, "no such file"};
  const std::filesystem::path source = adapter_os::NativePath(request.source);
  std::error_code error;
  // Said before the copy's folder is looked at: a missing folder on the way
  // means the same thing to the user.
  if (std::filesystem::status(source, error).type() == std::filesystem::file_type::not_found) {
    return {false, "no such file"};
  }
  const FileKind kind = std::filesystem::is_regular_file(source, error) ? KindOfFile(source)
                                                                        : FileKind::kUnknown;
  const std::string refused = ReasonWithoutTrying(kind);
  if (!refused.empty()) return {false, refused};
  if (!name_problem.empty()) return {false, name_problem};
  const std::filesystem::path target = adapter_os::NativePath(request.target);
  // The copy is made in the folder checked, held: whatever takes its name
  // meanwhile gets nothing.
  const std::string not_held = folder.Open(FolderOf(target));
  if (!not_held.empty()) return {false, "cannot write in the copy's folder: " + not_held};
  // Partial copies of a run that was killed go; those of a run still going stay.
  RemoveLeftovers(folder.Reach());
  TemporaryNames names = NamesForWorker(0);
  CopyOutcome outcome =
      MakeCopy(imagemagick, source, target, folder, request.box, request.filter, request.sharing,
               names);
  if (!outcome.made) outcome.problem = ReasonForKind(kind, outcome.problem);
  return outcome;
}

// "photo_800.jpg: 800x600, 140 KB": what the copy came to, in one line,
// read from the folder it was put in; with what it took to stay under the
// size limit, when it took anything: "(quality 84, to stay under 300 KB)".
void SayCopyMade(const std::string& target, const adapter_os::HeldFolder& folder,
                 const std::string& fitted, std::uintmax_t size_limit) {
  const std::filesystem::path copy =
      folder.Reach() / adapter_os::NativePath(target).filename();
  std::ifstream in(copy, std::ios::binary);
  const std::optional<Box> size = ReadJpegDimensions(in);
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(copy, error);
  if (!size || error) return;
  adapter_os::WriteStandardOutput(EscapedForConsole(NameAsGiven(target)) + ": " +
                                  std::to_string(size->width) + "x" +
                                  std::to_string(size->height) + ", " + HumanSize(bytes) +
                                  (fitted.empty() ? std::string()
                                                  : " (" + fitted + ", to stay under " +
                                                        LimitText(size_limit) + ")") +
                                  "\n");
}

int CopyFile(const std::vector<std::string>& imagemagick, FileRequest request) {
  // A file of the copy's name that is not a copy (the user's own a_800.jpg)
  // stays: the copy takes the next free name.
  const std::string wanted = request.target;
  const FreeTarget free = FreeCopyTarget(wanted);
  request.target = free.name;
  adapter_os::HeldFolder folder;
  const CopyOutcome outcome = CopyByKind(imagemagick, request, free.problem, folder);
  if (adapter_os::StopRequested()) return 1;  // main ends as stopped
  const std::string source = EscapedForConsole(NameAsGiven(request.source));
  if (outcome.made && request.target != wanted) {
    adapter_os::WriteStandardOutput(source + ": copy named " +
                                    EscapedForConsole(NameAsGiven(request.target)) + ", since " +
                                    EscapedForConsole(NameAsGiven(wanted)) +
                                    " is not a copy of Pixshrink's\n");
  }
  if (outcome.made) {
    SayCopyMade(request.target, folder, outcome.fitted, request.sharing.size_limit);
    if (!request.sharing.strip) {
      NoteGpsCopies({folder.Reach() / adapter_os::NativePath(request.target).filename()});
    }
  }
  if (!outcome.made) {
    adapter_os::WriteStandardError(source + ": no copy (" + outcome.problem + ")\n");
  } else if (!outcome.problem.empty()) {
    adapter_os::WriteStandardError(source + ": " + outcome.problem + "\n");
  }
  return outcome.made ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  adapter_os::OpenClosedStandardStreams();
  const std::vector<std::string> args = adapter_os::Arguments(argc, argv);
  const std::vector<std::string> imagemagick = adapter_os::ImageMagickCommand("convert");
  if (imagemagick.empty()) {
    adapter_os::WriteStandardError(std::string(kTool) +
                                   ": ImageMagick is not installed here; please install it.\n");
    return 127;
  }
  const std::optional<FileRequest> file =
      kTool == "convert" ? ParseConvertArguments(args) : std::nullopt;
  const std::optional<FolderRequest> folder =
      kTool == "mogrify" ? ParseMogrifyArguments(args) : std::nullopt;
  if (file || folder) {
    // First, so that a stop from here on removes the run's folder too.
    const std::string no_stop = adapter_os::InstallStopHandlers();
    if (!no_stop.empty()) {
      // Copies are still made; a stop may then leave a partial file to the next run.
      adapter_os::WriteStandardError(std::string(kTool) + ": stops cannot be handled (" +
                                     no_stop + ")\n");
    }
  }
  // Every ImageMagick run, ours or passed on, gets the adapter's policy,
  // folder and program search.
  RunFolder run_folder;
  const std::string unprepared = run_folder.Prepare();
  if (!unprepared.empty()) {
    const std::string why = "ImageMagick could not be started: " + unprepared;
    adapter_os::WriteStandardError(
        file ? EscapedForConsole(NameAsGiven(file->source)) + ": no copy (" + why + ")\n"
             : std::string(kTool) + ": " + EscapedForConsole(why) + "\n");
    return 1;
  }
  if (!file && !folder) {
    std::vector<std::string> command = adapter_os::ImageMagickCommand(std::string(kTool));
    command.insert(command.end(), args.begin(), args.end());
    return adapter_os::RunOnConsole(command);
  }
  const int status = file ? CopyFile(imagemagick, *file) : CopyFolder(imagemagick, *folder);
  if (adapter_os::StopRequested()) {
    run_folder.Remove();
    adapter_os::EndAsStopped();
  }
  return status;
}
