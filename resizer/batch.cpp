#include "batch.h"

#include <iostream>
#include <set>

#include "../platform/platform.h"
#include "batch_paths.h"
#include "commands.h"
#include "console_text.h"
#include "copy_names.h"
#include "copy_notes.h"

namespace {

// A file item done earlier in the run, and its copy ("" when it got none).
struct FileDone {
  std::string item;
  std::string copy;
};

// What the run knows of the items as it goes.
struct BatchRun {
  const std::vector<std::string>& items;
  std::string start_directory;
  std::set<std::string> dropped;        // the items' keys: a copy never replaces one
  std::set<std::string> taken_outputs;  // dropped and earlier items' copies
  std::vector<FileDone> files_done;
  std::vector<CopyPlace>* places;       // where copies went, when the caller asks
  std::string option_words;             // what the run's options add to each command
  CopyNotes notes;                      // what the tools tell of the copies
};

// A folder item, entered: its subfolder of copies, then back to where the
// run started, so that relative items mean what the user typed. Returns the
// folder command's status.
int ResizeFolderItem(BatchRun& run, const std::string& item, const std::string& install_dir,
                     const Preferences& preferences, const std::string& bounding_box) {
  platform::RunCommand(SubfolderCommand(preferences.OutputFolder));
  const std::string command =
      FolderCommand(install_dir, bounding_box, preferences.OutputFolder, run.option_words);
  const int status = platform::RunCommand(command);
  platform::ChangeDirectory(run.start_directory);
  if (run.places != nullptr) {
    run.places->push_back(
        {PlaceOf(InFolder(item, preferences.OutputFolder), run.start_directory), true});
  }
  return status;
}

// The copy's path for a file item: its own name unless a dropped file, an
// earlier item's copy or a file that is not a copy (the user's own) has it.
// "" when no name is free, or a stop came: the search ends either way.
std::string ClaimFileOutput(BatchRun& run, const std::string& wanted) {
  return ClaimOutputPath(wanted, run.start_directory, run.taken_outputs,
                         [&run](const std::string& output) {
                           // After a stop every name is passed over, without a look.
                           return platform::StopRequested() || IsDroppedFile(output, run.items) ||
                                  platform::HoldsOtherThanCopy(output);
                         });
}

// Said only of a copy that was made, so it never names one that is not there.
void SayCopyNamed(const BatchRun& run, const std::string& item, const std::string& output,
                  const std::string& wanted) {
  const bool dropped_item = run.dropped.count(PathKey(wanted, run.start_directory)) != 0 ||
                            IsDroppedFile(wanted, run.items);
  const char* why = dropped_item                              ? " is a dropped file"
                    : platform::HoldsOtherThanCopy(wanted) ? " is not a copy of Pixshrink's"
                                                           : " is the copy of an earlier item";
  std::cout << EscapedForConsole(item) << ": copy named " << ShownCopy(item, output)
            << ", since " << ShownCopy(item, wanted) << why << std::endl;
}

// One file dropped again, by whatever path: it has had its turn. Says so and
// returns true.
bool SaidSameFileAsEarlier(const BatchRun& run, const std::string& item) {
  for (const FileDone& done : run.files_done) {
    if (!platform::IsSameFile(item, done.item)) continue;
    std::cout << EscapedForConsole(item) << ": same file as " << EscapedForConsole(done.item)
              << (done.copy.empty() ? ", which got no copy"
                                    : ", whose copy is " + ShownCopy(done.item, done.copy))
              << std::endl;
    return true;
  }
  return false;
}

// A file item: its copy beside it. Returns the file command's status (0 for
// a file dropped again when its copy was made).
int ResizeFileItem(BatchRun& run, const std::string& item, const std::string& install_dir,
                   const Preferences& preferences, const std::string& bounding_box) {
  if (SaidSameFileAsEarlier(run, item)) return 0;
  const std::string wanted = CopyPathAsCommandWrites(item, preferences.OutputSize);
  const std::string output = ClaimFileOutput(run, wanted);
  if (output.empty()) {
    run.files_done.push_back({item, ""});
    if (platform::StopRequested()) return 1;  // the run says it stopped
    std::cout << EscapedForConsole(item) << ": no copy ("
              << NoFreeNameProblem(ShownCopy(item, wanted)) << ")"
              << std::endl;
    return 1;
  }
  const std::string command =
      FileCommandWithCopyPath(install_dir, item, output, bounding_box, run.option_words);
  const int status = platform::RunCommand(command);
  if (status != 0) {
    // No copy came (a video, a sidecar): its name stays free for a later item.
    if (!CopyWasMade(output)) run.taken_outputs.erase(PathKey(output, run.start_directory));
    run.files_done.push_back({item, ""});
    return status;
  }
  run.files_done.push_back({item, output});
  if (run.places != nullptr) run.places->push_back({PlaceOf(output, run.start_directory), false});
  if (output != wanted) SayCopyNamed(run, item, output, wanted);
  return 0;
}

std::size_t CopiesOfFileItems(const BatchRun& run) {
  std::size_t made = 0;
  for (const FileDone& done : run.files_done) made += done.copy.empty() ? 0 : 1;
  return made;
}

}  // namespace

int ResizeDroppedItems(const std::vector<std::string>& items, const std::string& install_dir,
                       const Preferences& preferences, const std::string& bounding_box,
                       const CopyOptions& options, BatchReport* report) {
  // Said once, before any folder is made for copies that cannot come.
  const std::string missing = platform::MissingImageMagick(install_dir);
  if (!missing.empty()) {
    std::cout << missing << std::endl;
    return 1;
  }
  // Ctrl+C lets the command under way say what it kept before the run ends.
  platform::WatchForStop();
  BatchRun run{items, platform::CurrentDirectory(), {}, {}, {},
               report != nullptr ? &report->places : nullptr,
               CopyOptionWords(options), StartCopyNotes(!options.no_metadata)};
  for (const std::string& item : items) run.dropped.insert(PathKey(item, run.start_directory));
  run.taken_outputs = run.dropped;
  int status = 0;
  for (const std::string& item : items) {
    const std::string shown = EscapedForConsole(item);
    std::cout << "converting: " << shown << std::endl;
    std::string why;
    const platform::FolderEntry entry = platform::EnterFolder(item, why);
    int item_status = 1;
    bool folder = false;
    if (entry == platform::FolderEntry::kCannotEnter) {
      std::cout << shown << ": no copies made, since " << why << "." << std::endl;
    } else if (entry == platform::FolderEntry::kNoSuchName) {
      std::cout << shown << ": no copy (" << why << ")" << std::endl;
    } else if (entry == platform::FolderEntry::kDevice) {
      std::cout << shown << ": no copy (no such file: the name is a Windows device)" << std::endl;
    } else if (entry == platform::FolderEntry::kEntered) {
      folder = true;
      item_status = ResizeFolderItem(run, item, install_dir, preferences, bounding_box);
    } else {
      item_status = ResizeFileItem(run, item, install_dir, preferences, bounding_box);
    }
    if (item_status != 0) status = 1;
    // A tool killed or crashed is said so, and the run goes on; a stop is
    // said below.
    const std::string abnormal =
        platform::StopRequested() ? std::string() : platform::AbnormalEnd(item_status);
    if (!abnormal.empty() && folder) {
      std::cout << shown << ": copying ended early (mogrify.exe " << abnormal
                << "); the copies made until then stay in "
                << EscapedForConsole(InFolder(item, preferences.OutputFolder))
                << ", the rest got none." << std::endl;
    } else if (!abnormal.empty()) {
      std::cout << shown << ": no copy (convert.exe " << abnormal << ")" << std::endl;
    }
    if (platform::StopRequested()) {
      // A folder stopped under way has said what it kept; else it is said here.
      if (!(folder && platform::EndedByStop(item_status))) {
        const std::size_t made = CopiesOfFileItems(run);
        std::cout << "Stopped: " << made << (made == 1 ? " copy" : " copies")
                  << " made; the rest got none." << std::endl;
      }
      DropCopyNotes(run.notes);
      platform::EndAsStopped();
    }
  }
  const std::string notice = FinishCopyNotes(run.notes);
  if (!notice.empty()) std::cout << notice << std::endl;
  if (report != nullptr) report->closing_notice = notice;
  return status;
}
