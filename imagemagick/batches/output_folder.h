// The folder a folder item's copies go into, checked before any copy is
// made, and named as the summary shows it.
#pragma once

#include <filesystem>
#include <string>

#include "os.h"

// Why no copy may be made into `output`; empty when they may. Copies there
// could replace the originals (or files beside them) when it is this folder
// or one above it, through a link or otherwise, and anything of the user's
// when it is a link out of this folder. Makes the folder when it is missing.
// `held` is where the copies go: the folder checked, opened before it is
// checked and held, so that whatever takes its name later gets none.
std::string OutputFolderProblem(const std::filesystem::path& output,
                                adapter_os::HeldFolder& held);

// The output folder as the summary names it (`shown`, see below) when its
// name no longer leads to `held`, moved or replaced during the run: where
// the copies are now.
std::string MovedOutputFolder(const std::string& shown, const adapter_os::HeldFolder& held);

// The output folder as the summary names it: with the name of the folder
// that was dropped ("Holiday/resized"), or the whole path of a drive's or
// card's top folder, which has no name ("E:\resized").
std::string ShownOutputFolder(const std::string& output_folder);
